// A headless engine for the presentation components: a settings store in a
// temporary folder, the recording audio backend with clips made in code, the UI
// module on a 1280 x 720 window, and helpers to build node trees.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/audio/audio_module.h"
#include "engine/log/log.h"
#include "engine/render/render_components.h"
#include "engine/render/screen.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/ui_module.h"
#include "tests/engine/audio_test_util.h"
#include "tests/temp_dir.h"
#include "ui/audio_manager.h"
#include "ui/presentation_components.h"

namespace PresentationTest {

constexpr float Dt = 1.0f / 60.0f;

struct Presentation : ::testing::Test {
    TempDir dir;
    std::unique_ptr<SettingsStore> store = SettingsStore::Open(dir.Path());
    Engine engine;
    AudioModule& audio =
        engine.AddModule(std::make_unique<AudioModule>(nullptr, (dir / "no-sounds").string()));
    HeadlessAudioBackend& backend = *audio.Headless();
    UIModule& ui = engine.AddModule(std::make_unique<UIModule>());
    LogCapture log;

    Presentation() {
        SettingsStore::SetMain(store.get());
        Screen::SetSize(1280, 720);
        RegisterUIComponents();
        RegisterRenderComponents();
        RegisterAudioComponents();
        RegisterPresentationComponents();
        for (const char* name : {"coin", "win", "lose", "music1", "music2"})
            audio.Clips().Add(audiotest::Tone(name, 0.5f));
        audio.Clips().Add(audiotest::Tone("moto", 0.25f));
    }
    ~Presentation() override { SettingsStore::SetMain(nullptr); }

    Scene& S() { return engine.GetScene(); }
    SceneNode* Node(const std::string& name, SceneNode* parent = nullptr) {
        return S().CreateNode(name, parent ? &parent->GetTransform() : nullptr);
    }
    void Frames(int n) { engine.RunFrames(n, Dt); }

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
        for (const char* name : {"coin", "win", "lose", "music1", "music2", "moto"})
            manager->clips.push_back(audio.Clips().Get(name));
        n->SetActive(true);
        return manager;
    }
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
