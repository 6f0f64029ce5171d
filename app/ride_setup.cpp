// Rides of a town: the generated city in place of the game's own.
#include "app/ride_setup.h"

#include <cstdio>

#include "builder/share_code.h"
#include "builder/town_file.h"
#include "citygen/town_city.h"
#include "engine/io/atomic_write.h"
#include "engine/io/data_path.h"

namespace {
// The game's own city, whose parts a town's city is made of.
std::filesystem::path GameCity() {
    return DataPath::Of("delivery.json");
}
}  // namespace

// Either source of a town is enough, but only with mode "delivery"; a town given in any other mode
// leaves this false.
bool RidesTown(const Options& options) {
    return options.mode == "delivery" && (options.town || options.townCode);
}

bool PrepareRide(Options& options, const std::filesystem::path& dataDir, std::string* error) {
    if (dataDir.empty()) {
        if (error)
            *error =
                "town: the data directory is unusable, so the town's city has nowhere to be kept";
        return false;
    }
    // The file and the code are both passed on as given; a failure returns before `options` is
    // touched, so the caller's scene stays as it was.
    auto city = PrepareTownCity(dataDir, options.town, options.townCode, GameCity(), error);
    if (!city) return false;
    options.scene = city->sceneFile.string();
    // RunTape::HeaderFor copies this code into a recording, and LoadReplay turns it back into
    // `townCode`, so a ride's replay doesn't depend on the scene path set above.
    options.rideCode = city->code;
    return true;
}

// Needs `options.exportCity` to be set, since it is dereferenced without a test. Reading and
// generating both finish before the write, so a town that fails there leaves the output file
// alone.
int ExportCity(const Options& options, const std::string& townFile) {
    TownData town;
    std::string error;
    // A share code wins over `townFile`, which is then not read at all.
    if (options.importCode) {
        auto decoded = DecodeShareCode(*options.importCode, &error);
        if (!decoded) {
            std::fprintf(stderr, "tarvo: %s\n", error.c_str());
            return 2;
        }
        town = std::move(*decoded);
    } else {
        TownFileRead read = ReadTownFile(townFile);
        if (read.status != TownFileRead::Status::Loaded) {
            // The joined message is a temporary, but it lives until the whole fprintf call ends,
            // so its c_str() stays valid there.
            std::fprintf(stderr, "tarvo: %s\n",
                         read.status == TownFileRead::Status::Missing
                             ? ("town: " + townFile + ": no such file").c_str()
                             : read.error.c_str());
            return 2;
        }
        town = std::move(read.town);
    }
    // An empty scene is the sign of failure, with the reason in `error`.
    std::string scene = GenerateCityScene(town, GameCity(), &error);
    if (scene.empty()) {
        std::fprintf(stderr, "tarvo: %s\n", error.c_str());
        return 2;
    }
    if (!AtomicWrite::WriteFile(*options.exportCity, scene, &error)) {
        std::fprintf(stderr, "tarvo: city: %s\n", error.c_str());
        return 2;
    }
    return 0;
}
