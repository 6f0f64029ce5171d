// Fuzz target: the bytes of a settings.db, opened as the store opens it at
// start-up, read, written and flushed.
#include "engine/settings/settings_store.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::SetUp();
    const auto& dir = Fuzz::FreshScratch();
    Fuzz::WriteFile(dir / SettingsStore::FileName,
                    std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        auto store = SettingsStore::Open(dir);
        int level = store->GetInt("CurLevelIndex", 0);
        store->SetInt("CurLevelIndex", level + 1 > level ? level + 1 : level);
        store->SetInt("fuzz", int(size));
        store->DeleteKey("is_sound_on");
        store->Flush();
    } catch (const SettingsError&) {
        // An unusable file is an answer, not a fault.
    }
    return 0;
}
