// Where a screenshot goes, what it is called, and the key that takes it.
#include "app/screenshot_key.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "engine/i18n/translations.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/ui/screen_note.h"

namespace fs = std::filesystem;

namespace {

constexpr float NoteSeconds = 2;

// getenv gives null for an unset variable, and a std::string must not be built from null, so null
// and empty come out the same.
std::string Text(const char* value) {
    return value ? std::string(value) : std::string();
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: XDG_PICTURES_DIR="$HOME/Pictures".
std::string FromUserDirs(const fs::path& file, const std::string& home) {
    // A file that cannot be opened makes the first getline fail, so it gives the empty string, as
    // a file without the key does.
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        // The key must start the line, so commented or indented entries are passed over; the first
        // match decides.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            // With no home, "$HOME/Pictures" would shrink to "/Pictures", an absolute path that
            // the caller would accept.
            if (home.empty()) return "";
            value = home + value.substr(5);
        }
        return value;
    }
    return "";
}

}  // namespace

fs::path ScreenshotFolder(const char* picturesDir, const char* configHome, const char* home,
                          const fs::path& dataDir) {
    std::string pictures = Text(picturesDir);
    // A relative picturesDir such as "pics" still keeps the file from being read, then fails the
    // absolute test below and ends in the data directory.
    if (pictures.empty()) {
        std::string config = Text(configHome);
        if (config.empty() && !Text(home).empty()) config = Text(home) + "/.config";
        if (!config.empty())
            pictures = FromUserDirs(fs::path(config) / "user-dirs.dirs", Text(home));
    }
    // Only an absolute folder is a place: a relative one would land wherever the game started.
    if (!pictures.empty() && fs::path(pictures).is_absolute()) return pictures;
    return dataDir / "screenshots";
}

std::string ScreenshotName(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char name[64];
    std::strftime(name, sizeof name, "tarvo-%Y%m%d-%H%M%S.png", &local);
    return name;
}

ScreenshotKey::ScreenshotKey(Engine& engine, fs::path dataDir,
                             std::function<bool(const std::string&)> write)
    : _engine(engine), _dataDir(std::move(dataDir)), _write(std::move(write)) {}

void ScreenshotKey::Render() {
    if (!Input::State().KeyPressed("f12")) return;
    if (_dataDir.empty() && !std::getenv("XDG_PICTURES_DIR")) {
        Log::Warning("screenshot: no data directory to keep it in");
        return;
    }
    fs::path folder =
        ScreenshotFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("XDG_CONFIG_HOME"),
                         std::getenv("HOME"), _dataDir);
    std::error_code ec;
    // An error here is not reported by itself; the result of the write below decides what the
    // player is told.
    fs::create_directories(folder, ec);
    // Two presses within one second keep both pictures.
    std::string name = ScreenshotName(std::time(nullptr));
    fs::path file = folder / name;
    // A taken name gets a counter before its extension: tarvo-20261231-235959.png, then
    // tarvo-20261231-235959-2.png, then -3. With `ec`, a failed check counts as "not there" and
    // ends the loop instead of throwing.
    for (int n = 2; fs::exists(file, ec); ++n)
        file = folder / (name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".png");
    if (!_write(file.string())) {
        Log::Warning("screenshot: could not be written to " + file.string());
        return;
    }
    // Comes after the write, so the note is not in the picture it announces.
    ScreenNote::Show(_engine.GetScene(), Tr("Screenshot saved"), NoteSeconds);
}
