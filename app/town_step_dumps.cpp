// Step dump lines of the town builder.
#include "app/town_step_dumps.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "builder/placement_manager.h"
#include "builder/town_dump.h"
#include "builder/town_keeper.h"
#include "engine/log/log.h"
#include "engine/scene/scene.h"

// Hooks a writer onto the town keeper's change callback, which turns the placement manager's
// current town into one JSON line. Both components are found before the file is touched, so a
// false return leaves an earlier dump intact.
bool ConnectStepDumps(Scene& scene, const std::string& file) {
    auto* placement = scene.FindComponent<PlacementManager>();
    auto* keeper = scene.FindComponent<TownKeeper>();
    if (!placement || !keeper) return false;
    // Truncated now; each change appends one line.
    std::ofstream(file, std::ios::binary | std::ios::trunc);
    // Runs after this function has returned, hence the copied path and the Refs.
    keeper->onChange = [file, placement = Ref<PlacementManager>(placement),
                        keeper = Ref<TownKeeper>(keeper)](TownChange change) {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        // Keeps insertion order: change, town, saved; plain json would sort saved before town.
        nlohmann::ordered_json line;
        line["change"] = change.Name();
        line["town"] = DumpTown(*placement);
        line["saved"] = keeper->Saved();
        out << line.dump() << "\n";
        if (!out) Log::Error("town: cannot write the step dump " + file);
    };
    return true;
}
