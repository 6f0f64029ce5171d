// Registers the delivery game's presentation components and their control targets.
#pragma once

void RegisterPresentationComponents();
