// Setting the town builder up for a run.
#include "builder/town_session.h"

#include <filesystem>
#include <fstream>

#include "builder/placement_manager.h"
#include "builder/share_code.h"
#include "builder/town_dump.h"
#include "builder/town_file.h"
#include "builder/town_keeper.h"
#include "engine/scene/scene.h"

std::optional<std::string> CheckGridSide(int side) {
    if (side >= MinGridSide && side <= MaxGridSide) return std::nullopt;
    return "--grid " + std::to_string(side) + ": a town is " + std::to_string(MinGridSide) +
           " to " + std::to_string(MaxGridSide) + " cells a side";
}

std::string DefaultTownFile(const std::string& dataDir, std::optional<int> gridSide) {
    std::string name = gridSide ? "town-" + std::to_string(*gridSide) + ".tvt" : "town.tvt";
    return (std::filesystem::path(dataDir) / name).string();
}

bool TownSession::Prepare(Scene& scene, const TownSessionOptions& options, std::string* error) {
    _options = options;
    auto* placement = scene.FindComponent<PlacementManager>();
    auto* keeper = scene.FindComponent<TownKeeper>();
    if (!placement || !keeper) {
        if (error) *error = "the town scene has no placement manager or town keeper";
        return false;
    }
    if (options.gridSide) {
        placement->width = placement->height = *options.gridSide;
        keeper->gridSizeFixed = true;
    }
    keeper->townFile = options.townFile;
    if (options.stepDumps) {
        // Truncated now; each change appends one line.
        std::ofstream(*options.stepDumps, std::ios::binary | std::ios::trunc);
        std::string file = *options.stepDumps;
        keeper->onChange = [file, placement = Ref<PlacementManager>(placement)](const char* what) {
            std::ofstream out(file, std::ios::binary | std::ios::app);
            nlohmann::ordered_json line;
            line["change"] = what;
            line["town"] = DumpTown(*placement);
            out << line.dump() << "\n";
        };
    }
    return true;
}

bool TownSession::AfterFirstFrame(Scene& scene, std::string* error) {
    if (!_options.importCode) return true;
    auto* keeper = scene.FindComponent<TownKeeper>();
    return keeper && keeper->LoadCode(*_options.importCode, error);
}

std::optional<std::string> ExportTownCode(const std::string& townFile, int side,
                                          std::string* error) {
    TownFileRead read = ReadTownFile(townFile);
    if (read.status == TownFileRead::Status::Damaged) {
        if (error) *error = read.error;
        return std::nullopt;
    }
    TownData town =
        read.status == TownFileRead::Status::Loaded ? read.town : TownData::Empty(side, side);
    // The file's second line is the code, just checked by the read.
    std::ifstream in(townFile, std::ios::binary);
    std::string header, code;
    if (read.status == TownFileRead::Status::Loaded && std::getline(in, header) &&
        std::getline(in, code))
        return code;
    return EncodeShareCode(town);
}
