// The Input facade over the running input module.
#include "engine/input/input.h"

#include "engine/input/input_module.h"

namespace Input {

// Answers game code's questions about input from the state of the current InputModule. Every
// function goes through State(), which hands out one shared idle state while no module exists, so
// callers need no check of their own.
const InputState& State() {
    static const InputState idle;
    InputModule* module = InputModule::Current();
    return module ? module->State() : idle;
}

bool GetMouseButtonDown(int button) {
    return button == 0 && State().PointerPressed();
}
bool GetMouseButton(int button) {
    return button == 0 && State().PointerHeld();
}
bool GetMouseButtonUp(int button) {
    return button == 0 && State().PointerReleased();
}
Vec2 MousePosition() {
    return State().PointerPosition();
}

bool GetKey(std::string_view name) {
    return State().Key(name);
}
bool GetKeyDown(std::string_view name) {
    return State().KeyPressed(name);
}
bool GetKeyUp(std::string_view name) {
    return State().KeyReleased(name);
}

float GetAxis(std::string_view name) {
    // An unknown axis name reads 0 and is logged the first time it is asked for.
    return State().Axis(name);
}
float GetAxisRaw(std::string_view name) {
    return State().AxisRaw(name);
}

Vec2 ScreenSize() {
    return State().ScreenSize();
}
float ScrollDelta() {
    return State().ScrollDelta();
}

}  // namespace Input
