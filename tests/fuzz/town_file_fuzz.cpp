// Fuzz target: a kept town file and a pasted share code, read as the builder
// reads them; a town that decodes is encoded and decoded once more.
#include "builder/share_code.h"
#include "builder/town_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::SetUp();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto& dir = Fuzz::FreshScratch();
    Fuzz::WriteFile(dir / "town.tvt", bytes);
    ReadTownFile((dir / "town.tvt").string());
    std::string error;
    if (auto town = DecodeShareCode(bytes, &error)) DecodeShareCode(EncodeShareCode(*town), &error);
    return 0;
}
