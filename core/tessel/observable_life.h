// Runs callbacks when its node is disabled or destroyed, so registrations bound to
// a node go with it. Added to nodes on demand.
#pragma once

#include "core/tessel/delegate.h"
#include "engine/scene/component.h"

namespace Tessel {

class ObservableLife final : public Component {
    TARVO_COMPONENT("Tessel::ObservableLife")
public:
    MulticastDelegate<> _OnNodeDisabled;   // run each time the node is disabled
    MulticastDelegate<> _OnNodeDestroyed;  // run when the node is destroyed

    void OnDisable() override { _OnNodeDisabled.Invoke(); }
    void OnDestroy() override { _OnNodeDestroyed.Invoke(); }
};

}  // namespace Tessel
