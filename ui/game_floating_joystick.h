// The delivery game's floating stick: the motor sound while a finger is on it, a
// release notification, and a background that is never hidden (it stays where the
// last press put it).
// A scripted or autopilot deflection (Input::StickOverride) holds it like a finger.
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
    void FixedUpdate() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

    // Whether a finger or a scripted deflection holds the stick.
    bool Held() const { return _fingerDown || _overridden; }

private:
    // The game's part of a press and a release, shared by fingers and scripts.
    void Pressed();
    void Released();
    // Follows the scripted deflection: its start is a press, its end a release.
    void SyncOverride();

    bool _fingerDown = false;
    bool _overridden = false;
};
