// Finding the data folder from the environment and the executable's own place.
#include "engine/io/data_path.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace DataPath {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path>& Chosen() {
    static std::optional<fs::path> root;
    return root;
}

bool Holds(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / Marker, ec);
}

fs::path ExecutableDir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

}  // namespace

fs::path Locate(const char* environment, const fs::path& executableDir, std::string* why) {
    if (environment && *environment) {
        fs::path dir(environment);
        if (Holds(dir)) return dir;
        if (why) *why = "TARVO_DATA_PATH is " + dir.string() + ", which holds no " + Marker;
        return {};
    }
    // Beside the executable in the build tree, then the installed layout: the share folder
    // is found from bin/, wherever the prefix was moved to.
    const fs::path candidates[] = {executableDir / "data",
                                   executableDir.parent_path() / "share" / "tarvo"};
    std::string looked;
    for (const fs::path& dir : candidates) {
        if (!executableDir.empty() && Holds(dir)) return dir.lexically_normal();
        looked += (looked.empty() ? "" : ", ") + dir.lexically_normal().string();
    }
    if (why)
        *why = "the game's data was not found (looked in " + looked +
               "); set TARVO_DATA_PATH to the folder that holds " + Marker;
    return {};
}

const fs::path& Root() {
    auto& chosen = Chosen();
    if (!chosen) {
        std::string why;
        fs::path found = Locate(std::getenv("TARVO_DATA_PATH"), ExecutableDir(), &why);
        if (found.empty()) throw std::runtime_error(why);
        chosen = found;
    }
    return *chosen;
}

fs::path Of(const fs::path& relative) {
    if (relative.is_absolute()) return relative;
    return Root() / relative;
}

void SetRoot(fs::path root) {
    Chosen() = std::move(root);
}

}  // namespace DataPath
