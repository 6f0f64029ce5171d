// F12 in any drawing run: the frame is written to <pictures>/tarvo-YYYYMMDD-HHMMSS.png (the
// XDG pictures folder, else <data dir>/screenshots/) and "Screenshot saved" shows for 2 s.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/app/engine.h"

class ScreenshotKey final : public EngineModule {
public:
    // `write` writes the last drawn frame to a file and says whether it could.
    ScreenshotKey(Engine& engine, std::filesystem::path dataDir,
                  std::function<bool(const std::string&)> write);
    // After the renderer: the frame with the key press in it is the one written.
    void Render() override;

private:
    Engine& _engine;
    std::filesystem::path _dataDir;
    std::function<bool(const std::string&)> _write;
};

// The folder screenshots go to: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line of
// <config>/user-dirs.dirs ($HOME expanded), else <data dir>/screenshots. `configHome` is
// $XDG_CONFIG_HOME or <home>/.config; any argument may be null or empty.
std::filesystem::path ScreenshotFolder(const char* picturesDir, const char* configHome,
                                       const char* home, const std::filesystem::path& dataDir);
// "tarvo-20261231-235959.png" in local time.
std::string ScreenshotName(std::time_t when);
