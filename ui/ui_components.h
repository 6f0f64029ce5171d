// Registration of the delivery game's presentation components for scene files.
#pragma once

void RegisterUiGameComponents();
