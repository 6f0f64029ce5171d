// A stand-in for the on-screen stick, for input tests without a UI: registered while it lives,
// pressed at a fixed point and fully deflected a fixed number of pixels away; no reach stands
// for something drawn over it.
#pragma once

#include "engine/input/stick_finger.h"

struct FakeStick final : OnScreenStick {
    explicit FakeStick(StickReach reach_ = {{300, 300}, {40, 40}}) : reach(reach_) {
        RegisterOnScreenStick(this);
    }
    ~FakeStick() override { UnregisterOnScreenStick(this); }
    FakeStick(const FakeStick&) = delete;
    std::optional<StickReach> Reach() override { return reach; }

    std::optional<StickReach> reach;
};
