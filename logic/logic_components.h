// Registers the delivery game's component types with the engine.
#pragma once

void RegisterLogicComponents();
