// Whole-file reads with a size cap, for everything the program loads from outside:
// scenes, templates, input scripts, models, replays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace FileRead {

// Caps of the kinds of file the program reads (bytes).
constexpr size_t SceneCap = 32u << 20;
constexpr size_t TemplateCap = 4u << 20;
constexpr size_t ScriptCap = 8u << 20;

// Reads the whole of `path` into `out`. Only regular files are read (a device,
// a pipe or a folder is refused before anything is read), and a file larger
// than `maxBytes` is refused, also one that grows past the cap while it is
// read. On failure returns false, leaves `out` empty and puts the reason in
// `error` ("is larger than 4194304 bytes", "is not a regular file", the
// system's reason), without the path: callers name the file their own way.
// With `fileSize`, only the first `bytes` bytes are read, and the whole file's
// size (which the cap still applies to) goes there.
bool ReadCapped(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                std::string* error = nullptr, size_t bytes = SIZE_MAX,
                size_t* fileSize = nullptr);

}  // namespace FileRead
