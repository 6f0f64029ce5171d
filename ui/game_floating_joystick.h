// The delivery game's floating stick: the motor sound while a finger is on it, a
// release notification, and a background that is never hidden (it stays where the
// last press put it). Scripts and the autopilot hold it with a finger too.
#pragma once

#include <functional>
#include <vector>

#include "engine/ui/floating_joystick.h"

class GameFloatingJoystick final : public FloatingJoystick {
    TARVO_COMPONENT("GameFloatingJoystick")
public:
    // Run after each release, in order.
    std::vector<std::function<void()>> onRelease;

    void Awake() override;
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

    // Whether a finger holds the stick.
    bool Held() const { return _fingerDown; }

private:
    bool _fingerDown = false;
};
