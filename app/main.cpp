// Entry point of the tarvo executable: options, data directory, log, settings,
// the shared random seed, then the chosen mode.
#include <cstdio>
#include <ctime>
#include <exception>

#include "app/options.h"
#include "app/run_modes.h"
#include "engine/app/quit_signal.h"
#include "engine/log/log.h"
#include "engine/random/random_source.h"
#include "engine/settings/data_dir.h"
#include "engine/settings/settings_store.h"

int main(int argc, char** argv) {
    Options options;
    if (auto status = ParseOptions(argc, argv, options)) return *status;
    // Ctrl+C and SIGTERM end the run at the next frame, which then shuts down as usual.
    QuitSignal::Install();
    try {
        auto dataDir = ResolveDataDir(options.dataDir);
        Log::OpenFile((dataDir / "tarvo.log").string());
        auto store = SettingsStore::Open(dataDir);
        SettingsStore::SetMain(store.get());
        unsigned seed = options.seed ? *options.seed : static_cast<unsigned>(std::time(nullptr));
        RandomSource::Seed(seed);
        Log::Info("tarvo: " + options.mode + ", seed " + std::to_string(seed) + ", data in " +
                  dataDir.string());
        int status = RunMode(options);
        store->Flush();
        SettingsStore::SetMain(nullptr);
        Log::CloseFile();
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvo: %s\n", e.what());
        return 2;
    }
}
