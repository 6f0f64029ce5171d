// Fills the delivery rules' hooks for the UI widgets they write to: an image's
// fill amount and sprite, and a bar that keeps facing the follow camera.
#pragma once

void InstallWidgetHooks();
