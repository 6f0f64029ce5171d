// Entry point of the tarvo executable: options, data directory, log, settings,
// the shared random seed, then the chosen mode.
#include <cstdio>
#include <ctime>
#include <exception>

#include "app/options.h"
#include "app/replay_session.h"
#include "app/run_modes.h"
#include "app/run_tape.h"
#include "engine/log/log.h"
#include "engine/random/random_source.h"
#include "engine/settings/data_dir.h"
#include "engine/settings/settings_store.h"

int main(int argc, char** argv) {
    Options options;
    if (auto status = ParseOptions(argc, argv, options)) return *status;
    try {
        // A replay takes the mode, seed, scene and settings from its file.
        RunTape tape;
        std::string error;
        if (options.replay && !tape.LoadReplay(*options.replay, options, &error)) {
            std::fprintf(stderr, "tarvo: %s\n", error.c_str());
            return 2;
        }
        auto dataDir = ResolveDataDir(options.dataDir);
        Log::OpenFile((dataDir / "tarvo.log").string());
        // A replay keeps its settings apart, so the player's own progress stays as it is.
        auto store = SettingsStore::Open(
            tape.Replaying() ? PrepareReplayDataDir(dataDir, tape.Loaded().settings) : dataDir);
        SettingsStore::SetMain(store.get());
        uint64_t seed = tape.Replaying() ? tape.Loaded().seed
                        : options.seed   ? *options.seed
                                         : static_cast<unsigned>(std::time(nullptr));
        RandomSource::Seed(seed);
        Log::Info("tarvo: " + options.mode + ", seed " + std::to_string(seed) + ", data in " +
                  dataDir.string());
        tape.SetRun(dataDir, seed);
        if (options.record && !tape.Record(*options.record, options, &error)) {
            std::fprintf(stderr, "tarvo: %s\n", error.c_str());
            return 2;
        }
        int status = RunMode(options, tape);
        store->Flush();
        SettingsStore::SetMain(nullptr);
        Log::CloseFile();
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvo: %s\n", e.what());
        return 2;
    }
}
