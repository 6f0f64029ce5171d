// The town builder's parts of a run: the town scene and its kept town, a script of input
// commands mapped through the camera onto the builder's controls (then the player, in a
// window), share codes, the dumps and the ride asked for from the builder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run_mode.h"
#include "builder/town_ride.h"
#include "builder/town_session.h"
#include "engine/input/scripted_input.h"

class RunTape;

class TownMode final : public RunMode {
public:
    // When the player chose to ride the town, the run ends there and `ride` (when given)
    // holds the town to ride.
    TownMode(const Options& options, RunTape& tape, std::optional<RideRequest>* ride);
    ~TownMode() override;

    void UseDisplay(const DisplayChoice& display, Graphics& graphics,
                    RunSettings& settings) override;
    bool Prepare(std::string* error) override;
    std::unique_ptr<InputSource> MakeInput(const PlayerInput& player) override;
    void RegisterComponents() override;
    void BeforeScene(RunDriver& run) override;
    std::string SceneFile() const override;
    bool SceneLoaded(RunDriver& run, std::string* error) override;
    bool FirstFrameDone(RunDriver& run, std::string* error) override;
    bool BeforeFrame(RunDriver& run) override;
    bool Over(const RunDriver& run) const override;
    void PrintSummary(RunDriver& run, std::ostream& out) override;
    int Status(RunDriver& run) override;

private:
    // The script plays first; then the player at the window, or a few frames more.
    enum class Phase { Script, Player, Extra };
    void Advance(RunDriver& run);

    const Options& _options;
    RunTape& _tape;
    std::optional<RideRequest>* _ride;
    bool _prepared = false;
    bool _window = false;             // played at a window
    bool _playerAfterScript = false;  // the player's input takes over once the script is done
    bool _clipboard = false;
    std::optional<InputScript> _script;
    ScriptedInput* _scripted = nullptr;  // in the input chain until the player takes over
    std::vector<std::string> _scriptErrors;
    TownSession _session;
    Phase _phase = Phase::Script;
    long _extraFrom = 0;
};

// The town builder as the command line asks for it; null with the reason when the options
// cannot make a town.
std::unique_ptr<TownMode> MakeTownMode(const Options& options, RunTape& tape,
                                       std::optional<RideRequest>* ride, std::string* error);
