// The engine's own services as frame participants: work handed in from other threads, the
// settings store's late open, and the end asked for by a signal. The engine adds them itself,
// after the run's modules, so every engine (a run's or a test's) has them in the same place.
#pragma once

#include "engine/app/engine.h"

// Runs the work other threads posted (HTTP replies, the settings writer's news) on the main
// thread, right before the every-frame hooks that may want its results.
class MainThreadQueueService final : public EngineModule {
public:
    void BeforeUpdate() override;
};

// Lets the main settings store take in a file that opened late, between frames; the store's
// writer thread saves and retries on its own.
class SettingsService final : public EngineModule {
public:
    void EndOfFrame() override;
};

// SIGTERM or SIGINT: the frame that sees it is the last one.
class QuitSignalService final : public EngineModule {
public:
    explicit QuitSignalService(Engine& engine) : _engine(engine) {}
    void EndOfFrame() override;

private:
    Engine& _engine;
};
