// Idle detection on the splash, the demo's input and its scratch settings.
#include "app/attract_mode.h"

#include "engine/input/input_state.h"
#include "engine/io/remove_folder.h"
#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/settings/settings_store.h"
#include "ui/game_settings.h"
#include "ui/tarvo_ui_controller.h"

// Watches the player's input for touches and swaps a demo in and out around the run's real
// settings. AttractInput filters the player's events and sets a flag, which BeforeFrame takes once
// a frame to count idle time or ask for a demo's end. BeforeFrame only returns an action: the
// caller carries it out through StartDemo or EndDemo. The two classes share the `demo` switch and
// `demoInput`, which the autopilot writes in Think and Poll feeds to the state.
AttractInput::AttractInput(std::unique_ptr<InputSource> player) : _player(std::move(player)) {}

void AttractInput::Poll(InputState& state) {
    // The tap sees each event the player's source posts; returning false drops it.
    InputState::Tap next = state.SetTap([this, &state](const InputEvent& e) {
        bool touch = false;
        switch (e.kind) {
            case InputEventKind::PointerMove:
                // A pointer reported again at the position the state already holds is no touch, so
                // a resting pointer doesn't restart the idle count.
                touch = !(e.position == state.PointerPosition());
                break;
            case InputEventKind::PointerDown:
            case InputEventKind::PointerUp:
            case InputEventKind::KeyDown:
            case InputEventKind::KeyUp:
            case InputEventKind::Scroll:
                touch = true;
                break;
            case InputEventKind::Text:
            case InputEventKind::TouchDown:
            case InputEventKind::TouchUp:
                touch = true;
                break;
            case InputEventKind::Stick:  // not posted: older recordings' replay makes a finger of it
            case InputEventKind::ScreenSize:
            case InputEventKind::ReleaseAll:
            case InputEventKind::Quit:
            case InputEventKind::FocusLost:
            case InputEventKind::FocusGained:
            case InputEventKind::Background:
            case InputEventKind::Foreground:
                break;
        }
        _touched = _touched || touch;
        // A demo hears nothing from the player but a size report or a close.
        return !demo || !touch;
    });
    if (_player) _player->Poll(state);
    // The earlier tap goes back before the demo's input is polled; otherwise the autopilot's own
    // presses would count as touches and be dropped.
    state.SetTap(std::move(next));
    if (demo) demoInput.Poll(state);
}

bool AttractInput::TakeTouched() {
    bool touched = _touched;
    _touched = false;
    return touched;
}

AttractMode::AttractMode(AttractInput& input) : _input(input) {}

AttractMode::~AttractMode() {
    // Without this the main settings would still point at the scratch store after it is destroyed
    // with this object. `_input` must therefore outlive it.
    if (_input.demo) EndDemo();
}

bool AttractMode::SplashShown() {
    auto& ui = TarvoUIController::Ins;
    return ui && ui->splashPanel && ui->splashPanel->ActiveInHierarchy();
}

AttractMode::Action AttractMode::BeforeFrame(float lastFrameSeconds) {
    // Taken before any branch, so a touch counts for one frame only and can't linger into a later
    // state.
    bool touched = _input.TakeTouched();
    if (_input.demo) return touched ? Action::EndDemo : Action::None;
    if (touched || !SplashShown() || !GameSettings::DemoOn()) {
        _idle = 0;
        return Action::None;
    }
    _idle += lastFrameSeconds;
    // The small tolerance absorbs rounding in the sum. With frames of 0.5 seconds the 40th
    // untouched one gives StartDemo, and so does each one after it until StartDemo zeroes the
    // count.
    return _idle + 1e-9 >= IdleSeconds ? Action::StartDemo : Action::None;
}

void AttractMode::StartDemo(Scene& scene, std::optional<RoadGraph> roads) {
    // Set first, because OpenScratch reads the real store's path through `_real`.
    _real = &SettingsStore::Main();
    _scratch = OpenScratch();
    for (auto& [key, value] : _real->Values()) _scratch->SetInt(key, value);
    SettingsStore::SetMain(_scratch.get());
    _input.demoInput = ProgrammaticInput();
    _autopilot = std::make_unique<Autopilot>(scene, _input.demoInput, std::move(roads));
    _input.demo = true;
    _idle = 0;
    // Told apart from real play; the scene loaded anew after the demo starts without it.
    if (SceneNode* label = scene.FindPath("/Canvas/DemoLabel")) label->SetActive(true);
    Log::Info("attract: the splash was left untouched; the demo plays");
}

std::unique_ptr<SettingsStore> AttractMode::OpenScratch() {
    _scratchDir.clear();
    // Without a file of the real settings there is no data directory to keep a scratch
    // folder in (a path made from nothing would name one in the working directory).
    if (_real->FilePath().empty() || DeleteRoot().empty())
        return SettingsStore::InMemory("the demo keeps its settings in memory");
    std::filesystem::path dir = _real->FilePath().parent_path() / "attract";
    try {
        // Clears what an unfinished demo may have left, so the scratch store holds no stale keys.
        RemoveFolder(dir);
        auto store = SettingsStore::Open(dir);
        // Recorded only once the store has opened; after a failure it stays empty and EndDemo
        // deletes nothing.
        _scratchDir = dir;
        return store;
    } catch (const std::exception& e) {
        Log::Warning(std::string("attract: ") + e.what() +
                     "; the demo keeps its settings in memory");
        return SettingsStore::InMemory("the demo keeps its settings in memory");
    }
}

void AttractMode::Think() {
    if (_input.demo && _autopilot) _autopilot->Think();
}

void AttractMode::EndDemo() {
    _input.demo = false;
    _autopilot.reset();
    // The real store must be main again before the scratch one is freed, and that happens before
    // its folder is removed.
    if (_real) SettingsStore::SetMain(_real);
    _real = nullptr;
    _scratch.reset();
    if (!_scratchDir.empty()) {
        // Caught here because EndDemo also runs from the destructor, where an escaping exception
        // would terminate the program.
        try {
            RemoveFolder(_scratchDir);
        } catch (const std::exception& e) {
            Log::Warning(std::string("attract: ") + e.what());
        }
        _scratchDir.clear();
    }
    _idle = 0;
    Log::Info("attract: input during the demo; back to the splash");
}
