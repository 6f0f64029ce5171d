// Generating and keeping the city of a town.
#include "citygen/town_city.h"

#include "builder/share_code.h"
#include "builder/town_file.h"
#include "citygen/city_plan.h"
#include "citygen/city_scene.h"
#include "engine/crypto/md5.h"
#include "engine/io/atomic_write.h"
#include "engine/io/read_file.h"

namespace {

// The road tiles of the builder's own scene, so a code names its roads as compactly as the
// builder's copy does.
const RoadTileNames BuilderRoadTiles{"deadEnd", "roadStraight", "corner", "threeWay", "fourWay"};

// True only for a file directly in the folder: "data/a.tvt" is inside "data", "data/sub/a.tvt" is
// not. Both paths are resolved first, so links and ".." don't mislead the comparison, and the file
// need not exist. A path that cannot be resolved counts as outside.
bool Inside(const std::filesystem::path& folder, const std::filesystem::path& file) {
    std::error_code ec;
    auto a = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    auto b = std::filesystem::weakly_canonical(file, ec);
    return !ec && b.parent_path() == a;
}

}  // namespace

std::string GenerateCityScene(const TownData& town, const std::filesystem::path& cityScene,
                              std::string* error, size_t maxBytes) {
    // Planning comes first, so a town that is refused costs no reading of the city's files.
    CityPlanResult planned = PlanCity(town);
    if (!planned.plan) {
        if (error) *error = planned.refusal;
        return {};
    }
    auto assets = LoadCityAssets(cityScene, error);
    if (!assets) return {};
    std::string scene;
    try {
        scene = CitySceneText(*planned.plan, *assets);
    } catch (const std::exception& e) {
        // A city scene of another shape than the game's own (a field of another type).
        if (error)
            *error =
                "city: " + cityScene.string() + ": cannot be made into a town's city: " + e.what();
        return {};
    }
    // A scene of exactly maxBytes still passes.
    if (scene.size() > maxBytes) {
        if (error)
            *error = "town cannot be ridden: its city would be " + std::to_string(scene.size()) +
                     " bytes, more than the " + std::to_string(maxBytes) +
                     " a scene may have (fewer buildings would do)";
        return {};
    }
    return scene;
}

// Only the last extension is replaced, so "a.b.tvt" gives "a.b.city.json". In the other case the
// name is the first 16 hex digits of the code's MD5, so the same code leads to the same file and a
// changed town to another name.
std::filesystem::path CitySceneFile(const std::filesystem::path& dataDir,
                                    const std::optional<std::filesystem::path>& townFile,
                                    const std::string& code) {
    if (townFile && Inside(dataDir, *townFile)) {
        auto file = *townFile;
        return file.replace_extension(".city.json");
    }
    // A town from elsewhere, or a code: named by its content, never beside a file of
    // someone else's folder.
    return dataDir / "cities" / ("town-" + Md5Hex(code).substr(0, 16) + ".city.json");
}

// Both sources are brought to one TownData, and everything after that is the same for either. When
// a file and a code are both given, the file wins and the code is not looked at.
std::optional<TownCity> PrepareTownCity(const std::filesystem::path& dataDir,
                                        const std::optional<std::string>& townFile,
                                        const std::optional<std::string>& code,
                                        const std::filesystem::path& cityScene,
                                        std::string* error) {
    TownData town;
    if (townFile) {
        TownFileRead read = ReadTownFile(*townFile);
        // A missing file gets its message here, while a damaged one brings its own from the
        // reader.
        if (read.status == TownFileRead::Status::Missing) {
            if (error) *error = "town: " + *townFile + ": no such file";
            return std::nullopt;
        }
        if (read.status == TownFileRead::Status::Damaged) {
            if (error) *error = read.error;
            return std::nullopt;
        }
        town = std::move(read.town);
    } else if (code) {
        std::string why;
        auto decoded = DecodeShareCode(*code, &why);
        if (!decoded) {
            if (error) *error = why;
            return std::nullopt;
        }
        town = std::move(*decoded);
    } else {
        if (error) *error = "town: no town given";
        return std::nullopt;
    }
    std::string scene = GenerateCityScene(town, cityScene, error);
    // An empty text means refusal, and the error has been set by then. Returning here keeps an
    // earlier kept scene untouched.
    if (scene.empty()) return std::nullopt;
    TownCity city;
    // Encoded afresh from the town rather than passed through, so a town read from a file has a
    // code too. The file name below may be derived from it, so this must come first.
    city.code = EncodeShareCode(town, &BuilderRoadTiles);
    std::optional<std::filesystem::path> file;
    // Stays empty for a town given by code, which sends its city to the "cities" folder.
    if (townFile) file = *townFile;
    city.sceneFile = CitySceneFile(dataDir, file, city.code);
    // Written again only when the town (or the game's city) changed since.
    std::string kept;
    // The scene is generated on every call and only the writing is spared. A failed read, as on
    // the first run, counts as a difference. Generation used the same cap by default, so a scene
    // written here is not too large to be read back.
    if (!FileRead::ReadCapped(city.sceneFile, FileRead::SceneCap, kept) || kept != scene) {
        std::string why;
        // On failure nothing is returned, so a caller never receives the path of a scene that was
        // not written.
        if (!AtomicWrite::WriteFile(city.sceneFile, scene, &why)) {
            if (error) *error = "city: " + why;
            return std::nullopt;
        }
    }
    return city;
}
