// The one log line an empty presentation hook leaves, so a missing screen is never silent.
#include "logic/presentation_hooks.h"

#include "engine/log/log.h"

namespace Logic {

void PresentationHooks::NoteMissing(const char* name) const {
    if (_noted.insert(name).second)
        Log::Info(std::string("presentation: no ") + name + " here; the rules go on without it");
}

}  // namespace Logic
