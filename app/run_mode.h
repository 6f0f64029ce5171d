// What a mode brings to a run: its component types and scene, the input that drives it, what
// it watches before and after each frame, when it is over and how it ends. The run driver
// (app/run_driver.h) calls these at fixed points and does everything else.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class Graphics;
class InputSource;
class RunDriver;
struct DisplayChoice;
struct RunSettings;

class RunMode {
public:
    virtual ~RunMode() = default;

    // The executable's runs only, once the display is chosen and opened: the mode may drop
    // the player's input it is offered, limit the frames or count pixels.
    virtual void UseDisplay(const DisplayChoice&, Graphics&, RunSettings&) {}
    // Reads the mode's own files (an input script, the trace file) before anything is built;
    // false with the reason. The executable calls it before it chooses the display, the
    // driver's start again: a second call does nothing.
    virtual bool Prepare(std::string* error) = 0;
    // The input that drives a run which replays nothing; null for none. `player` makes the
    // window's input when a player is at it, else it is empty.
    using PlayerInput = std::function<std::unique_ptr<InputSource>()>;
    virtual std::unique_ptr<InputSource> MakeInput(const PlayerInput& player) = 0;
    // The whole input chain, the recording's wrapping included, for the mode to wrap once more.
    virtual std::unique_ptr<InputSource> WrapInput(std::unique_ptr<InputSource> chain) {
        return chain;
    }
    // The mode's component types, registered beside the engine's.
    virtual void RegisterComponents() = 0;
    // The input chain and the component types are ready; the first engine is built next.
    virtual void Starting() {}

    // Each engine of the run (a restarted one again): before its scene loads, the scene
    // file, once it is loaded (false with the reason, or RunDriver::EndWith for a run that
    // ends before its first frame) and after its first frame.
    virtual void BeforeScene(RunDriver&) {}
    virtual std::string SceneFile() const = 0;
    virtual bool SceneLoaded(RunDriver& run, std::string* error) = 0;
    virtual bool FirstFrameDone(RunDriver& run, std::string* error) = 0;
    // The engine is about to go (the end, or a restart): what holds on to its scene lets go.
    virtual void EngineEnding() {}

    // Before each frame; false runs no frame this time (the run ended or started anew).
    virtual bool BeforeFrame(RunDriver&) { return true; }
    // After each frame; RunDriver::Frames() is then the index of that frame.
    virtual void AfterFrame(RunDriver&) {}
    // Whether the mode's run is over (the driver has seen to signals, the window's close and
    // replays already).
    virtual bool Over(const RunDriver& run) const = 0;

    // The end: the summary lines, the mode's figures after the engine's (--stats), then the
    // exit status as the mode sees it.
    virtual void PrintSummary(RunDriver& run, std::ostream& out) = 0;
    virtual void PrintFigures(std::ostream&) {}
    virtual int Status(RunDriver& run) = 0;
};
