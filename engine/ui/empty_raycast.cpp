// EmptyRaycast is header-only; this unit keeps the header compiled on its own.
#include "engine/ui/empty_raycast.h"
