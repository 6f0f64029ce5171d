// Picks and creates the data directory from the command line and the environment.
#include "engine/settings/data_dir.h"

#include <cstdlib>

#include "engine/settings/settings_store.h"

namespace {
// An unset variable gives an empty string, since building a std::string from getenv's null is
// undefined.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}
}  // namespace

std::filesystem::path ResolveDataDir(const std::optional<std::string>& cliValue) {
    namespace fs = std::filesystem;
    fs::path dir;
    if (cliValue && !cliValue->empty()) {
        dir = *cliValue;
    } else if (std::string v = Env("TARVO_DATA_DIR"); !v.empty()) {
        dir = v;
    } else if (std::string x = Env("XDG_DATA_HOME"); !x.empty() && fs::path(x).is_absolute()) {
        // Only this and the HOME branch add the program's own folder: /data gives /data/tarvo,
        // while the two explicit choices above are used as given.
        dir = fs::path(x) / "tarvo";
    } else if (std::string home = Env("HOME"); !home.empty()) {
        dir = fs::path(home) / ".local" / "share" / "tarvo";
    } else {
        throw SettingsError(
            "settings: no data directory: give --data-dir or set TARVO_DATA_DIR, XDG_DATA_HOME or "
            "HOME");
    }

    std::error_code ec;
    // When the path can't be examined, exists returns false and the creation below reports the
    // error.
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
        throw SettingsError("settings: data directory " + dir.string() +
                            " is a file, not a folder");
    fs::create_directories(dir, ec);
    // Tests ec because create_directories also returns false for a folder that already exists.
    if (ec)
        throw SettingsError("settings: cannot create data directory " + dir.string() + ": " +
                            ec.message());
    if (!fs::is_directory(dir, ec))
        throw SettingsError("settings: data directory " + dir.string() + " is not a folder");
    // Anchors a relative choice to the current directory, so a later change of directory doesn't
    // move it.
    fs::path abs = fs::absolute(dir, ec);
    return ec ? dir : abs;
}
