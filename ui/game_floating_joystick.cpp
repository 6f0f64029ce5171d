// The game's press and release handling of the floating stick, for fingers and scripts.
#include "ui/game_floating_joystick.h"

#include "engine/input/input.h"
#include "engine/scene/scene_node.h"
#include "engine/ui/rect_transform.h"
#include "ui/audio_manager.h"

// The game's stick is never hidden, neither at start nor on release: once shown, the
// background stays where the last press put it, whatever the scene says.
void GameFloatingJoystick::Awake() {
    FloatingJoystick::Awake();
    hideWhenReleased = false;
}

void GameFloatingJoystick::FixedUpdate() {
    SyncOverride();
}

void GameFloatingJoystick::Update() {
    SyncOverride();
}

void GameFloatingJoystick::OnDisable() {
    if (_overridden) {
        _overridden = false;
        _input = {};
        Released();
    }
}

void GameFloatingJoystick::OnPointerDown(PointerEventData& data) {
    _fingerDown = true;
    PlaceBackground(data.position, data.pressEventCamera);
    background->Node().SetActive(true);
    Pressed();
    Joystick::OnPointerDown(data);
}

void GameFloatingJoystick::OnPointerUp(PointerEventData& data) {
    _fingerDown = false;
    Joystick::OnPointerUp(data);
    Released();
}

void GameFloatingJoystick::Pressed() {
    AudioManager& audio = *AudioManager::Ins;
    audio.PlaySoundByName("moto", audio.effectSource, true);
}

// Stopping the effect source also cuts any other effect playing on it.
void GameFloatingJoystick::Released() {
    AudioManager::Ins->StopEffectSound();
    for (size_t i = 0; i < onRelease.size(); ++i)
        if (onRelease[i]) onRelease[i]();
}

void GameFloatingJoystick::SyncOverride() {
    std::optional<Vec2> deflection = Input::StickOverride();
    if (deflection) {
        if (!_overridden) {
            _overridden = true;
            if (background) background->Node().SetActive(true);
            Pressed();
        }
        HandleInput(*deflection);
    } else if (_overridden) {
        _overridden = false;
        _input = {};
        if (handle) handle->SetAnchoredPosition({0, 0});
        Released();
    }
}
