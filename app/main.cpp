// Entry point of the tarvo executable: options, data directory, log, settings,
// the shared random seed, then the chosen mode.
#include <cstdio>
#include <ctime>
#include <exception>

#include "app/options.h"
#include "app/run_modes.h"
#include "engine/log/log.h"
#include "engine/os/quit_signal.h"
#include "engine/random/random_source.h"
#include "engine/settings/data_dir.h"
#include "engine/settings/settings_store.h"

namespace {
// Exit status of a run whose progress could not be saved at the end.
constexpr int StatusNotSaved = 4;
}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto status = ParseOptions(argc, argv, options)) return *status;
    // SIGTERM and SIGINT end the run at the end of the frame, through the flush below.
    QuitSignal::Install();
    try {
        // Unusable storage does not stop the game: it runs with settings in memory.
        std::unique_ptr<SettingsStore> store;
        std::string dataNote;
        try {
            auto dataDir = ResolveDataDir(options.dataDir);
            Log::OpenFile((dataDir / "tarvo.log").string());
            store = SettingsStore::OpenOrInMemory(dataDir);
            dataNote = "data in " + dataDir.string();
        } catch (const SettingsError& e) {
            Log::Error(std::string(e.what()) + "; progress will not be kept in this run");
            store = SettingsStore::InMemory(e.what());
            dataNote = "no data directory";
        }
        if (store->Health() == SettingsHealth::NotKept)
            std::fprintf(stderr, "tarvo: %s; progress will not be kept in this run\n",
                         store->Problem().c_str());
        SettingsStore::SetMain(store.get());
        unsigned seed = options.seed ? *options.seed : static_cast<unsigned>(std::time(nullptr));
        RandomSource::Seed(seed);
        Log::Info("tarvo: " + options.mode + ", seed " + std::to_string(seed) + ", " + dataNote);
        int status = RunMode(options);
        if (QuitSignal::Requested())
            Log::Info("tarvo: ended by signal " + std::to_string(QuitSignal::Number()));
        if (!store->Flush() && status != 2) {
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
