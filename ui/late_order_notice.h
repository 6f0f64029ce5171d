// Tells the player that an order ran out and what it cost: "Late order −N" beside the coin
// counter for a couple of seconds, with the "late" clip (the coin's falling counterpart). The
// counter itself keeps its rule (it shows the balance, not below 0).
#pragma once

#include <string>

#include "engine/scene/component.h"

class Text;

class LateOrderNotice final : public Component {
    TARVO_COMPONENT("LateOrderNotice")
public:
    float showSeconds = 2;  // unscaled seconds the notice stays

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    void Update() override;

    // Shows the notice for a charge of `coins`.
    void Show(int coins);
    bool Showing() const { return _left > 0; }
    // The notice's words for a charge of `coins`, in the settings' language.
    static std::string Words(int coins);

private:
    float _left = 0;
};
