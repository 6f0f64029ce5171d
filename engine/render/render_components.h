// Registers the render module's component types for scene files and Instantiate.
#pragma once

void RegisterRenderComponents();
