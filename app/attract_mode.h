// The splash screen's attract mode: left untouched for 20 seconds, the splash
// gives way to the autopilot playing a demo on a scratch copy of the settings, so
// the demo writes no coins, levels or settings; any input ends the demo and the
// run starts over at the splash as it was. The demo is labelled as one on screen, and
// the settings panel can switch it off.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "app/autopilot.h"
#include "engine/input/input_source.h"
#include "engine/input/programmatic_input.h"

class Scene;
class SettingsStore;

// The run's input during a demo: the player's source is still polled, its events
// noted and dropped, and the demo's autopilot input goes in instead.
class AttractInput final : public InputSource {
public:
    explicit AttractInput(std::unique_ptr<InputSource> player);

    void Poll(InputState& state) override;
    InputSource* Wrapped() override { return _player.get(); }

    // Whether the player's source posted anything that counts as a touch (a
    // pointer, key or stick change; not a size report or a focus loss) since the
    // last call.
    bool TakeTouched();

    bool demo = false;
    ProgrammaticInput demoInput;

private:
    std::unique_ptr<InputSource> _player;
    bool _touched = false;
};

class AttractMode {
public:
    static constexpr double IdleSeconds = 20;  // unscaled seconds on the untouched splash

    enum class Action { None, StartDemo, EndDemo };

    explicit AttractMode(AttractInput& input);
    ~AttractMode();

    // Before each frame, with the time the last frame took: what the run should do.
    Action BeforeFrame(float lastFrameSeconds);
    bool DemoPlaying() const { return _input.demo; }

    // Swaps in the scratch settings (a copy of the real ones in <data dir>/attract,
    // or in memory when the run has no data directory) and lets the autopilot play
    // on `scene`.
    void StartDemo(Scene& scene, std::optional<RoadGraph> roads);
    // The autopilot's decisions for the coming frame.
    void Think();
    // Puts the real settings back and drops the scratch copy; the run then loads
    // its scene anew.
    void EndDemo();

private:
    static bool SplashShown();
    std::unique_ptr<SettingsStore> OpenScratch();

    AttractInput& _input;
    double _idle = 0;
    std::unique_ptr<Autopilot> _autopilot;
    std::unique_ptr<SettingsStore> _scratch;
    SettingsStore* _real = nullptr;
    std::filesystem::path _scratchDir;  // empty: the scratch store lives in memory
};
