// Rides of random towns: builds towns by script (one road network, houses and special
// buildings beside it), generates each one's city and lets the autopilot play its first
// level (or its first LEVELS levels), printing one line per town and the count of towns
// where every level asked for was won. Run by hand:
//   build/default/tarvo_ride_towns [TOWNS] [FIRST_SEED] [LEVELS]
// With "sizes" it prints instead what generating the city of a random town costs at 30,
// 64, 128 and 256 cells a side: the scene's bytes and milliseconds (best of three).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/delivery_run.h"
#include "citygen/city_plan.h"
#include "citygen/random_town.h"
#include "citygen/town_city.h"
#include "core/tessel/singleton.h"
#include "engine/log/log.h"
#include "engine/random/random_source.h"
#include "engine/settings/settings_store.h"

namespace {

int PrintSizes() {
    for (int side : {30, 64, 128, 256}) {
        TownData town = RandomTown(5, side);
        CityPlanResult plan = PlanCity(town);
        double best = 1e300;
        size_t bytes = 0;
        for (int round = 0; round < 3; ++round) {
            auto start = std::chrono::steady_clock::now();
            std::string error;
            bytes = GenerateCityScene(town, TARVO_ASSETS_DIR "/delivery.json", &error).size();
            best = std::min(best, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
            if (bytes == 0) std::printf("%dx%d: refused: %s\n", side, side, error.c_str());
        }
        std::printf("%3dx%-3d %6zu road cells %6zu buyers: scene %9zu bytes in %7.1f ms\n", side,
                    side, plan.plan ? plan.plan->roads.size() : 0,
                    plan.plan ? plan.plan->buyers.size() : 0, bytes, best);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "sizes") return PrintSizes();
    int towns = argc > 1 ? std::atoi(argv[1]) : 20;
    uint32_t firstSeed = argc > 2 ? uint32_t(std::atoi(argv[2])) : 1;
    int levels = argc > 3 ? std::max(1, std::min(3, std::atoi(argv[3]))) : 1;
    Log::SetConsole(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-ride-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 2;
    std::filesystem::path dir = pattern;
    int wins = 0;
    for (int i = 0; i < towns; ++i) {
        uint32_t seed = firstSeed + uint32_t(i);
        int side = 12 + int(seed * 7 % 19);  // 12 .. 30 cells a side
        TownData town = RandomTown(seed, side);
        CityPlanResult plan = PlanCity(town);
        std::string error;
        std::string scene = GenerateCityScene(town, TARVO_ASSETS_DIR "/delivery.json", &error);
        if (scene.empty()) {
            std::printf("town %2d (seed %u, %dx%d): refused: %s\n", i + 1, seed, side, side,
                        error.c_str());
            continue;
        }
        std::filesystem::path file = dir / ("town-" + std::to_string(seed) + ".city.json");
        std::ofstream(file, std::ios::binary) << scene;
        std::filesystem::path data = dir / ("data-" + std::to_string(seed));
        std::filesystem::create_directories(data);
        auto store = SettingsStore::Open(data);
        SettingsStore::SetMain(store.get());
        RandomSource::Seed(seed);
        std::ostringstream out;
        DeliveryRunSettings settings;
        settings.scene = file.string();
        settings.levels = levels;
        settings.maxMinutes = 10.0 * levels;
        settings.out = &out;
        int status;
        std::string wonLine;
        {
            DeliveryRun run(settings);
            status = run.Run();
            std::istringstream lines(out.str());
            for (std::string l; std::getline(lines, l);)
                if (l.find(" won after ") != std::string::npos)
                    wonLine += (wonLine.empty() ? "" : "; ") + l;
            wonLine += "; lost " + std::to_string(run.Tally().lost) + ", timed out " +
                       std::to_string(run.Tally().timedOut);
        }
        SettingsStore::SetMain(nullptr);
        store.reset();
        Tessel::SingletonRegistry::ResetAll();
        wins += status == 0;
        std::printf("town %2d (seed %u, %dx%d, %zu road cells, %zu shops, %zu buyers): %s\n", i + 1,
                    seed, side, side, plan.plan->roads.size(), plan.plan->shops.size(),
                    plan.plan->buyers.size(), wonLine.c_str());
        std::fflush(stdout);
    }
    if (levels == 1)
        std::printf("%d of %d level-1 wins\n", wins, towns);
    else
        std::printf("%d of %d towns with levels 1 to %d won\n", wins, towns, levels);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return wins == towns ? 0 : 1;
}
