// Fuzz target: bytes patched into a real settings.db (180 coins, the third level,
// sound off), which the game then opens as at start-up, saves a change to, and
// opens again. A save the store called good must be what the next start reads:
// anything else traps. Input: patches of three bytes each, a 16-bit offset (little
// end first, taken modulo the file's size) and the byte written there.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/settings/settings_store.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int Coins = 180;
constexpr size_t MaxPatches = 64;

// The file as the game leaves it after a clean exit, made once.
const std::string& Reference() {
    static const std::string bytes = [] {
        const auto& dir = Fuzz::FreshScratch();
        {
            auto store = SettingsStore::Open(dir);
            store->SetInt("shopping_coin", Coins);
            store->SetInt("CurLevelIndex", 2);
            store->SetInt("is_sound_on", 0);
            store->SetInt("is_music_on", 1);
        }
        std::ifstream in(dir / SettingsStore::FileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

[[noreturn]] void Trap(const char* what, int expected, int found) {
    std::fprintf(stderr, "settings patch: %s: expected %d, found %d\n", what, expected, found);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::SetUp();
    std::string file = Reference();
    for (size_t i = 0; i + 3 <= size && i / 3 < MaxPatches; i += 3) {
        size_t offset = (size_t(data[i]) | size_t(data[i + 1]) << 8) % file.size();
        file[offset] = char(data[i + 2]);
    }
    const auto& dir = Fuzz::FreshScratch();
    Fuzz::WriteFile(dir / SettingsStore::FileName, file);

    int saved = 0;
    {
        auto store = SettingsStore::OpenOrInMemory(dir);
        // A file that cannot be written in this run keeps nothing to compare.
        if (store->Health() == SettingsHealth::NotKept) return 0;
        saved = store->GetInt("shopping_coin", 0) + 20;
        store->SetInt("shopping_coin", saved);
        store->SetInt("fuzz", int(size));
        if (!store->Flush()) return 0;
    }
    auto next = SettingsStore::OpenOrInMemory(dir);
    if (next->GetInt("shopping_coin", -1) != saved)
        Trap("the saved balance is not what the next start reads", saved,
             next->GetInt("shopping_coin", -1));
    if (next->GetInt("fuzz", -1) != int(size))
        Trap("the saved key is not what the next start reads", int(size), next->GetInt("fuzz", -1));
    return 0;
}
