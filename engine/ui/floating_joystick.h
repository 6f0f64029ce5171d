// On-screen sticks. Joystick reads the finger's offset from the centre of its background,
// divided by the background's radius, as Horizontal and Vertical in [-1, 1]; FloatingJoystick
// first moves the background under the finger wherever it presses inside the stick's area
// (the node's own rectangle, which needs a graphic to catch the pointer). While enabled a stick
// tells scripted and autopilot fingers where to press it.
#pragma once

#include "engine/input/stick_finger.h"
#include "engine/scene/component.h"
#include "engine/ui/event_system.h"

class RectTransform;

enum class AxisOptions { Both, Horizontal, Vertical };

class Joystick : public Component,
                 public IPointerDownHandler,
                 public IDragHandler,
                 public IPointerUpHandler,
                 public OnScreenStick {
    TARVO_COMPONENT("Joystick")
public:
    Ref<RectTransform> background;  // the stick's base; its half size is the radius
    Ref<RectTransform> handle;      // a child of the background, centred on it at rest
    float handleRange = 1;          // handle travel, in background radii
    float deadZone = 0;             // offsets up to this length read as 0
    AxisOptions axisOptions = AxisOptions::Both;

    void Reflect(FieldVisitor& v) override;

    float Horizontal() const;
    float Vertical() const;
    Vec2 Direction() const { return {Horizontal(), Vertical()}; }

    void OnEnable() override;
    void OnDisable() override;
    // The background's centre on screen (the middle of the stick's area when the background
    // lies outside it), and the background's half size on screen; nullopt while something
    // else is on top there.
    std::optional<StickReach> Reach() override;

    // A press is handled as a drag to the press point.
    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    // Both values return to 0 and the handle to the centre.
    void OnPointerUp(PointerEventData& data) override;

protected:
    // Turns a raw offset (in radii) into the stick's value: axis restriction, dead zone, and
    // scaling down to length 1.
    virtual void HandleInput(Vec2 offset);
    // Moves the background so that its centre is at `screenPoint`.
    void PlaceBackground(Vec2 screenPoint, const Camera* eventCamera);

    Vec2 _input;
};

class FloatingJoystick : public Joystick {
    TARVO_COMPONENT("FloatingJoystick")
public:
    bool hideWhenReleased = true;  // background hidden at start and after each release

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
};
