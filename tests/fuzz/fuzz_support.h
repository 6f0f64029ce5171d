// What the fuzz targets share: one-time set-up (component types, a quiet log)
// and a private scratch folder per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace Fuzz {

// Registers every component type the game's scenes use and turns the console
// log off (the targets meet errors on nearly every input). Runs once.
void SetUp();

// An empty folder of this process, cleared again on every call.
const std::filesystem::path& FreshScratch();

// Writes `bytes` to `file`, creating its folder.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace Fuzz

// The entry point every target defines (libFuzzer's name, so the same file
// builds with the fuzzing engine and with the corpus replayer).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
