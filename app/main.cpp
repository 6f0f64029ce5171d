// Entry point of the tarvo executable: options, data directory, log, settings,
// the shared random seed, then the chosen mode.
#include <cstdio>
#include <ctime>
#include <exception>

#include "app/delivery_mode.h"
#include "app/options.h"
#include "app/replay_session.h"
#include "app/ride_setup.h"
#include "app/run_modes.h"
#include "app/run_tape.h"
#include "core/language.h"
#include "engine/io/asset_reader.h"
#include "engine/io/remove_folder.h"
#include "engine/log/log.h"
#include "engine/os/quit_signal.h"
#include "engine/platform/sdl_asset_reader.h"
#include "engine/random/random_source.h"
#include "engine/settings/data_dir.h"
#include "engine/settings/settings_store.h"

namespace {
// Exit status of a run whose progress could not be saved at the end.
constexpr int StatusNotSaved = 4;
}  // namespace

int main(int argc, char** argv) {
    // Before anything else runs: SIGTERM and SIGINT end the run at the end of the frame,
    // through the flush below; while no frame ends (options, opening the store, a
    // scene loading) the watcher ends it after a moment through the fallback, which a
    // run replaces with its own ending.
    QuitSignal::Install();
    QuitSignal::SetFallback([] {
        bool saved = !SettingsStore::HasMain() || SettingsStore::Main().Flush();
        std::fprintf(stderr, "tarvo: ended by signal %d\n", QuitSignal::Number());
        return saved ? 1 : StatusNotSaved;
    });
    Options options;
    if (auto status = ParseOptions(argc, argv, options)) return *status;
    // Every game file is read through SDL, which also reads an Android package's assets.
    AssetReader::Install(std::make_unique<SdlAssetReader>());
    try {
        // A replay takes the mode, seed, scene and settings from its file.
        RunTape tape;
        std::string error;
        if (options.replay && !tape.LoadReplay(*options.replay, options, &error)) {
            std::fprintf(stderr, "tarvo: %s\n", error.c_str());
            return 2;
        }
        if (auto wrong = CheckOptionModes(options)) {
            std::fprintf(stderr, "%s\n", wrong->c_str());
            return 2;
        }
        PrefetchDeliveryScene(options);
        // Unusable storage does not stop the game: it runs with settings in memory.
        std::unique_ptr<SettingsStore> store;
        std::filesystem::path dataDir;
        std::string dataNote = "no data directory";
        try {
            dataDir = ResolveDataDir(options.dataDir);
            // The one folder the run may delete in; without it nothing is deleted.
            SetDeleteRoot(dataDir);
            Log::OpenFile((dataDir / "tarvo.log").string());
            dataNote = "data in " + dataDir.string();
            // A replay keeps its settings apart, so the player's own progress stays as it is.
            store = tape.Replaying()
                        ? SettingsStore::Open(PrepareReplayDataDir(dataDir, tape.Loaded().settings))
                        : SettingsStore::OpenOrInMemory(dataDir);
        } catch (const SettingsError& e) {
            Log::Error(std::string(e.what()) + "; progress will not be kept in this run");
            store = SettingsStore::InMemory(e.what());
            if (tape.Replaying())
                for (auto& [key, value] : tape.Loaded().settings) store->SetInt(key, value);
        }
        if (store->Health() == SettingsHealth::NotKept)
            std::fprintf(stderr, "tarvo: %s; progress will not be kept in this run\n",
                         store->Problem().c_str());
        SettingsStore::SetMain(store.get());
        GameLanguage::ApplyStored();
        uint64_t seed = tape.Replaying() ? tape.Loaded().seed
                        : options.seed   ? *options.seed
                                         : static_cast<unsigned>(std::time(nullptr));
        RandomSource::Seed(seed);
        Log::Info("tarvo: " + options.mode + ", seed " + std::to_string(seed) + ", " + dataNote);
        tape.SetRun(dataDir, seed);
        // A ride's city is made before the recording starts: its header names the town.
        if (RidesTown(options) && !PrepareRide(options, dataDir, &error)) {
            std::fprintf(stderr, "tarvo: %s\n", error.c_str());
            return 2;
        }
        if (options.record && !tape.Record(*options.record, options, &error)) {
            std::fprintf(stderr, "tarvo: %s\n", error.c_str());
            return 2;
        }
        int status = PlayModes(options, tape);
        // The run is over: from here a signal waits for this thread, which ends anyway
        // (and a fallback already running ends the program first).
        QuitSignal::TakeUp();
        QuitSignal::SetFallback(nullptr);
        if (QuitSignal::Requested())
            Log::Info("tarvo: ended by signal " + std::to_string(QuitSignal::Number()));
        // A run that could not keep its progress says so, unless it failed otherwise.
        if (!store->Flush() && (status == 0 || status == 1)) {
            std::fprintf(stderr, "tarvo: progress could not be saved: %s\n",
                         store->Problem().c_str());
            status = StatusNotSaved;
        }
        SettingsStore::SetMain(nullptr);
        Log::CloseFile();
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvo: %s\n", e.what());
        return 2;
    }
}
