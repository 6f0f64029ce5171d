// Fuzz target: the text of a recording, parsed as --replay reads it.
#include "app/replay_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::SetUp();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    ParseReplay(text, "fuzz.replay", &error);
    return 0;
}
