// The component that hosts the foundation services' waiting routines (timers,
// delayed pool collections, web requests). The game's root registers itself here
// when it wakes, so core/ needs nothing from the game.
#pragma once

#include "engine/scene/component.h"

namespace Core {
// Throws MissingReferenceError when no host is set or the host is destroyed.
Component& ServiceHost();
void SetServiceHost(Component* host);
}  // namespace Core
