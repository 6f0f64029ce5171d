// Cost of a settings flush: one transaction with synchronous=FULL in WAL mode, waited
// for; and what a frame pays for the same change handed to the store's writer thread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/settings/settings_store.h"

namespace {

// Measures writing and reading a settings store on disk. Each benchmark makes its own temporary
// folder, opens a store there and removes the folder at the end. The store lives in an inner block
// so that it is destroyed before its files are deleted.
std::filesystem::path MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so the string must be writable and
    // then holds the real path.
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// The game's pattern: a few keys change, then one flush.
void BM_SettingsFlushFourKeys(benchmark::State& state) {
    auto dir = MakeTempDir();
    {
        auto store = SettingsStore::Open(dir);
        int i = 0;
        for (auto _ : state) {
            // From one pass to the next three values change and the music flag stays 1: passes 2
            // and 3 write 2, 2, 0, 1 and then 0, 3, 1, 1.
            store->SetInt("CurLevelIndex", i % 3);
            store->SetInt("shopping_coin", i);
            store->SetInt("is_sound_on", i & 1);
            store->SetInt("is_music_on", 1);
            benchmark::DoNotOptimize(store->Flush());
            ++i;
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsFlushFourKeys)->Unit(benchmark::kMicrosecond);

// A credit's pattern on the frame: one key changes and goes to the writer, which
// commits while the frame goes on (changes that come faster than commits are merged).
void BM_SettingsFlushInBackground(benchmark::State& state) {
    auto dir = MakeTempDir();
    {
        auto store = SettingsStore::Open(dir);
        int i = 0;
        for (auto _ : state) {
            store->SetInt("shopping_coin", i++);
            benchmark::DoNotOptimize(store->FlushInBackground());
        }
        store->Flush();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsFlushInBackground)->Unit(benchmark::kMicrosecond);

void BM_SettingsGetInt(benchmark::State& state) {
    auto dir = MakeTempDir();
    {
        auto store = SettingsStore::Open(dir);
        for (int k = 0; k < 50; ++k) store->SetInt("key" + std::to_string(k), k);
        for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("key25", 0));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsGetInt);

}  // namespace
