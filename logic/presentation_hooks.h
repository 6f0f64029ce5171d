// The calls the delivery rules make into the presentation side: the game screens
// (coin balance, panels, coin effect), the audio manager and the UI widgets the
// rules write to. The presentation components fill these in when they wake; a hook
// left empty is skipped, so the rules run (and are tested) without any screen, and the
// first call of each empty hook says so in the log.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>

#include "core/tessel/singleton.h"
#include "engine/math/vec.h"

class GameRoot;
class SceneNode;

namespace Logic {

// The audio manager's two sources the rules play on.
enum class GameAudioSource { BackgroundMusic, EffectSource };

class PresentationHooks final : public Tessel::Singleton<PresentationHooks> {
public:
    // Game-screen controller.
    std::function<void(GameRoot&)> initScreens;  // start-up step after the level table
    std::function<void(int)> setCoin;            // persisted coin balance write
    std::function<void(int)> popLevelInfo;       // intro panel of a level index
    std::function<void()> popWinPanel;
    std::function<void()> popFailPanel;
    std::function<void(Vec3, int)> showMoneyEffect;  // coin flight from a world point, count
    // Audio manager.
    std::function<void(const std::string&, GameAudioSource, bool)>
        playSoundByName;  // clip, source, loop
    std::function<void(const std::string&)> playUISound;
    // UI widgets: an image's fill amount (0..1) and sprite, and the face-the-camera
    // effect of a world-space bar.
    std::function<void(SceneNode&, float)> setFillAmount;
    std::function<void(SceneNode&, const std::string&)> setSprite;
    std::function<void(SceneNode&)> faceMainCamera;

    void InitScreens(GameRoot& root) const { Call(initScreens, "initScreens", root); }
    void SetCoin(int coin) const { Call(setCoin, "setCoin", coin); }
    void PopLevelInfo(int levelIndex) const { Call(popLevelInfo, "popLevelInfo", levelIndex); }
    void PopWinPanel() const { Call(popWinPanel, "popWinPanel"); }
    void PopFailPanel() const { Call(popFailPanel, "popFailPanel"); }
    void ShowMoneyEffect(Vec3 worldPos, int coinCount) const {
        Call(showMoneyEffect, "showMoneyEffect", worldPos, coinCount);
    }
    void PlaySoundByName(const std::string& clip, GameAudioSource source, bool loop) const {
        Call(playSoundByName, "playSoundByName", clip, source, loop);
    }
    void PlayUISound(const std::string& clip) const { Call(playUISound, "playUISound", clip); }
    void SetFillAmount(SceneNode& image, float amount) const {
        Call(setFillAmount, "setFillAmount", image, amount);
    }
    void SetSprite(SceneNode& node, const std::string& sprite) const {
        Call(setSprite, "setSprite", node, sprite);
    }
    void FaceMainCamera(SceneNode& bar) const { Call(faceMainCamera, "faceMainCamera", bar); }

private:
    friend class Tessel::Singleton<PresentationHooks>;
    PresentationHooks() = default;

    template <class F, class... A>
    void Call(const F& hook, const char* name, A&&... args) const {
        if (hook)
            hook(std::forward<A>(args)...);
        else
            NoteMissing(name);
    }
    // Logs "presentation: no NAME here; the rules go on without it" once per hook.
    void NoteMissing(const char* name) const;
    mutable std::unordered_set<std::string> _noted;
};

}  // namespace Logic
