// A headless engine for the presentation components: a settings store in a
// temporary folder, the recording audio backend with clips made in code, the UI
// module on a 1280 x 720 window, and helpers to build node trees.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/events/event_mgr.h"
#include "engine/app/engine.h"
#include "engine/audio/audio_module.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/render_components.h"
#include "engine/render/screen.h"
#include "engine/scene/node_template.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"
#include "logic/game_config_mgr.h"
#include "tests/engine/audio_test_util.h"
#include "tests/temp_dir.h"
#include "ui/audio_manager.h"
#include "ui/coin_effect_mgr.h"
#include "ui/panel_handler.h"
#include "ui/popup.h"
#include "ui/popup_opener.h"
#include "ui/presentation_components.h"
#include "ui/tarvo_ui_controller.h"
#include "ui/ui_currency_collect.h"

namespace PresentationTest {

constexpr float Dt = 1.0f / 60.0f;

// A panel as the game's templates make one: a popup that grows from nothing in its
// "Open" state and shrinks in "Close", on unscaled time, with a panel handler.
inline std::shared_ptr<NodeTemplate> PanelTemplate(const std::string& name) {
    auto root = std::make_unique<SceneNode>(name);
    root->SetActive(false);
    auto* rect = root->AddComponent<RectTransform>();
    rect->sizeDelta = {400, 300};
    root->AddComponent<Image>();
    auto* animator = root->AddComponent<Animator>();
    animator->updateMode = AnimatorUpdateMode::UnscaledTime;
    AnimatorState open;
    open.name = "Open";
    open.scale = {{0, {0, 0, 0}}, {0.25f, {1, 1, 1}}};
    AnimatorState close;
    close.name = "Close";
    close.scale = {{0, {1, 1, 1}}, {0.25f, {0, 0, 0}}};
    animator->states = {open, close};
    root->AddComponent<Popup>();
    root->AddComponent<PanelHandler>();
    return std::make_shared<NodeTemplate>(name, std::move(root));
}

inline TemplateRef Named(std::shared_ptr<NodeTemplate> t) {
    TemplateRef ref;
    ref.name = t->Name();
    ref.value = std::move(t);
    return ref;
}

// A coin picture, with its flight unless `flies` is false.
inline std::shared_ptr<NodeTemplate> CoinTemplate(bool flies = true) {
    auto root = std::make_unique<SceneNode>("Coin");
    root->AddComponent<RectTransform>()->sizeDelta = {40, 40};
    root->AddComponent<Image>()->sprite = "sprites/coin.png";
    if (flies) root->AddComponent<UICurrencyCollect>();
    return std::make_shared<NodeTemplate>("Coin", std::move(root));
}

// The game screens' node tree under an overlay "Canvas" (1280 x 720 units).
struct Screens {
    SceneNode* canvas = nullptr;
    SceneNode* root = nullptr;  // controller, opener and (below) the coin effect
    SceneNode* stick = nullptr;
    SceneNode* splash = nullptr;
    SceneNode* icon = nullptr;
    Text* label = nullptr;
    TarvoUIController* controller = nullptr;
    CoinEffectMgr* coins = nullptr;
    PopupOpener* opener = nullptr;
};

// Builds the presentation's node trees in whatever scene a test runs.
struct SceneBuilder {
    virtual ~SceneBuilder() = default;
    virtual Scene& S() = 0;
    virtual AudioClips& Clips() = 0;

    SceneNode* Node(const std::string& name, SceneNode* parent = nullptr) {
        return S().CreateNode(name, parent ? &parent->GetTransform() : nullptr);
    }
    // An audio manager with its three sources under /Audio, knowing every clip the
    // game plays. It wakes at once and reads the settings at the next frame.
    AudioManager* MakeAudio() {
        SceneNode* n = Node("Audio");
        n->SetActive(false);
        auto* manager = n->AddComponent<AudioManager>();
        for (const char* name : {"UI", "Music", "Effects"})
            Node(name, n)->AddComponent<AudioSource>()->playOnAwake = false;
        manager->uiSource = n->GetTransform().Find("UI")->Node().GetComponent<AudioSource>();
        manager->backgroundMusic =
            n->GetTransform().Find("Music")->Node().GetComponent<AudioSource>();
        manager->effectSource =
            n->GetTransform().Find("Effects")->Node().GetComponent<AudioSource>();
        for (const char* name : {"coin", "late", "win", "lose", "music1", "music2", "moto"})
            manager->clips.push_back(Clips().Get(name));
        n->SetActive(true);
        return manager;
    }
    SceneNode* MakeCanvas() {
        SceneNode* n = Node("Canvas");
        n->AddComponent<CanvasScaler>()->referenceResolution = {1280, 720};
        n->AddComponent<Canvas>();
        return n;
    }

    // A main camera at `position` looking at `target`.
    Camera* MakeMainCamera(Vec3 position, Vec3 target) {
        SceneNode* n = Node("Main Camera");
        n->tag = "MainCamera";
        n->GetTransform().SetPosition(position);
        n->GetTransform().LookAt(target);
        return n->AddComponent<Camera>();
    }

    // The screens with their panels and coin template. With `uiCoins` the coin
    // effect sits on a UI element (the coins start there); otherwise on a plain
    // node, and the coins start where the delivery is seen.
    Screens MakeScreens(bool uiCoins = false) {
        Screens s;
        s.canvas = S().Find("Canvas");
        if (!s.canvas) s.canvas = MakeCanvas();
        s.root = Node("Screens", s.canvas);
        s.root->SetActive(false);
        s.stick = Node("Stick", s.canvas);
        s.splash = Node("Splash", s.canvas);
        s.splash->SetActive(false);
        s.icon = Node("CoinIcon", s.canvas);
        auto* iconRect = s.icon->AddComponent<RectTransform>();
        iconRect->SetAnchoredPosition({-560, 320});
        s.label = Node("CoinText", s.canvas)->AddComponent<Text>();

        SceneNode* effect = Node("CoinEffect", s.root);
        if (uiCoins) effect->AddComponent<RectTransform>()->SetAnchoredPosition({200, -100});
        s.coins = effect->AddComponent<CoinEffectMgr>();
        s.coins->Coin = Named(CoinTemplate());

        s.opener = s.root->AddComponent<PopupOpener>();
        s.controller = s.root->AddComponent<TarvoUIController>();
        TarvoUIController& c = *s.controller;
        c.introl1Panel = Named(PanelTemplate("Intro1"));
        c.introl2Panel = Named(PanelTemplate("Intro2"));
        c.introl3Panel = Named(PanelTemplate("Intro3"));
        c.winPanel = Named(PanelTemplate("Win"));
        c.losePanel = Named(PanelTemplate("Lose"));
        c.joystick = s.stick;
        c.splashPanel = s.splash;
        c.targetCoinT = s.icon->GetTransform();
        c.coinText = s.label;
        s.root->SetActive(true);
        return s;
    }

    // Popups the opener put under the canvas, by name, active or not.
    std::vector<SceneNode*> Popups(const std::string& name) {
        std::vector<SceneNode*> out;
        SceneNode* canvas = S().Find("Canvas");
        for (const auto& child : canvas->Children())
            if (child->name == name + "(Clone)") out.push_back(child.get());
        return out;
    }
    SceneNode* OpenPopup(const std::string& name) {
        for (SceneNode* p : Popups(name))
            if (p->ActiveSelf()) return p;
        return nullptr;
    }

    // Counts each notification of the identifiers given, in order of arrival.
    std::vector<std::string> events;
    template <Core::EventId E>
    void Watch(E id, const std::string& label) {
        Core::EventMgr::Ins().RegHandler(
            id,
            Core::EventHandler([this, label](const Core::EventArgs&) { events.push_back(label); }));
    }
};

struct PresentationFixture : ::testing::Test, SceneBuilder {
    TempDir dir;
    std::unique_ptr<SettingsStore> store = SettingsStore::Open(dir.Path());
    Engine engine;
    AudioModule& audio =
        engine.AddModule(std::make_unique<AudioModule>(nullptr, (dir / "no-sounds").string()));
    HeadlessAudioBackend& backend = *audio.Headless();
    UIModule& ui = engine.AddModule(std::make_unique<UIModule>());
    LogCapture log;

    PresentationFixture() {
        SettingsStore::SetMain(store.get());
        Screen::SetSize(1280, 720);
        RegisterUIComponents();
        RegisterRenderComponents();
        RegisterAudioComponents();
        RegisterPresentationComponents();
        for (const char* name : {"coin", "late", "win", "lose", "music1", "music2"})
            audio.Clips().Add(audiotest::Tone(name, 0.5f));
        audio.Clips().Add(audiotest::Tone("moto", 0.25f));
    }
    ~PresentationFixture() override { SettingsStore::SetMain(nullptr); }

    Scene& S() override { return engine.GetScene(); }
    AudioClips& Clips() override { return audio.Clips(); }

    void Frames(int n) { engine.RunFrames(n, Dt); }

    // Clip names sounding on one of the manager's sources ("UI", "Music", "Effects").
    std::vector<std::string> Sounding(const std::string& source) {
        return backend.Sounding("/Audio/" + source);
    }
    int PlayCalls() {
        int n = 0;
        for (const auto& c : backend.Calls())
            if (c.call == "Play" || c.call == "PlayOneShot") ++n;
        return n;
    }
};

}  // namespace PresentationTest
