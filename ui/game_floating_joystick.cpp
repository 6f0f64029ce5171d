// The game's press and release handling of the floating stick.
#include "ui/game_floating_joystick.h"

#include "engine/scene/scene_node.h"
#include "engine/ui/rect_transform.h"
#include "ui/audio_manager.h"

// The game's stick is never hidden, neither at start nor on release: once shown, the
// background stays where the last press put it, whatever the scene says.
void GameFloatingJoystick::Awake() {
    FloatingJoystick::Awake();
    hideWhenReleased = false;
}

void GameFloatingJoystick::OnPointerDown(PointerEventData& data) {
    _fingerDown = true;
    PlaceBackground(data.position, data.pressEventCamera);
    background->Node().SetActive(true);
    AudioManager& audio = *AudioManager::Ins;
    audio.PlaySoundByName("moto", audio.effectSource, true);
    Joystick::OnPointerDown(data);
}

// Stopping the effect source also cuts any other effect playing on it.
void GameFloatingJoystick::OnPointerUp(PointerEventData& data) {
    _fingerDown = false;
    Joystick::OnPointerUp(data);
    AudioManager::Ins->StopEffectSound();
    for (size_t i = 0; i < onRelease.size(); ++i)
        if (onRelease[i]) onRelease[i]();
}
