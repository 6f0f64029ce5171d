// How far ahead of the courier the player can see: along a heading on the ground, the distance
// from a point to where that line leaves the camera's picture.
#pragma once

#include "engine/math/vec.h"

class Camera;

// World units from `from` along the unit `heading` (kept level) to the last point the camera
// still shows, at most `most`; 0 when `from` itself is out of the picture.
float SeenAheadDistance(const Camera& camera, Vec3 from, Vec3 heading, float most);
