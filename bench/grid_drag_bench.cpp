// A road drag over a large town: the real town scene with a 256 x 256 grid of about 4,000
// roads and the houses along them, the pointer held and moved from free cell to free cell
// while the road runs 300 to 400 tiles, each whole engine frame timed; then the path search
// alone for the same start and goal of every one of those frames.
#include "bench/grid_drag_bench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_assembly.h"
#include "bench/alloc_counter.h"
#include "builder/builder_components.h"
#include "builder/game_manager.h"
#include "builder/grid_search.h"
#include "builder/placement_manager.h"
#include "builder/road_fixer.h"
#include "builder/road_manager.h"
#include "builder/town_data.h"
#include "builder/town_session.h"
#include "engine/app/engine.h"
#include "engine/input/input_module.h"
#include "engine/input/programmatic_input.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Side = 256;
constexpr int StreetEvery = 32;  // a street every 32 cells each way: 4,032 road cells
constexpr int StreetOffset = 16;
constexpr Point DragStart{10, 10};
constexpr int MeasuredMoves = 120;
constexpr int FrameRounds = 5;
constexpr int SearchRounds = 15;

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool Street(int x, int z) {
    return (x % StreetEvery == StreetOffset) || (z % StreetEvery == StreetOffset);
}

// Streets in both directions, and houses on every third cell beside a street, so that the
// search has to find its way through the gaps rather than cross open ground.
TownData MakeTown(const RoadFixer& fixer) {
    TownData town = TownData::Empty(Side, Side);
    auto kind = [&](int x, int z) {
        if (x < 0 || z < 0 || x >= Side || z >= Side) return CellType::None;
        return town.At(x, z);
    };
    for (int z = 0; z < Side; ++z)
        for (int x = 0; x < Side; ++x) {
            CellType& c = town.cells[size_t(z) * Side + size_t(x)];
            if (Street(x, z)) {
                c = CellType::Road;
                town.roads.emplace_back(x, z);
            } else if ((Street(x - 1, z) || Street(x + 1, z) || Street(x, z - 1) ||
                        Street(x, z + 1)) &&
                       (x + z) % 3 == 0) {
                c = CellType::Structure;
            }
        }
    const auto names = fixer.TileNames();
    for (int z = 0; z < Side; ++z)
        for (int x = 0; x < Side; ++x) {
            CellType c = town.At(x, z);
            if (c == CellType::Empty) continue;
            TownStructure s;
            s.x = x;
            s.z = z;
            s.kind = c;
            if (c == CellType::Road) {
                RoadFixer::Neighbours n = {kind(x - 1, z), kind(x, z + 1), kind(x + 1, z),
                                           kind(x, z - 1)};
                RoadFixer::TileTurn t = RoadFixer::TileFor(n);
                s.model = names[size_t(t.tile)];
                s.turn = t.turn;
            } else {
                s.model = "house_cottage";
            }
            town.structures.push_back(std::move(s));
        }
    return town;
}

// The goals of the drag: first out along the diagonal from the start (one cell a frame,
// which lays the road out to its full length), then back and forth across it, where the
// road keeps its length. Only free cells: over anything else the drag does nothing.
std::vector<Point> Goals(const Grid& grid, std::vector<Point>& measured) {
    std::vector<Point> out;
    auto free = [&](Point p) {
        return p.X >= 0 && p.Y >= 0 && p.X < Side && p.Y < Side &&
               grid(p.X, p.Y) == CellType::Empty;
    };
    Point g = DragStart;
    for (int i = 0; i < 340; ++i) {
        if (i % 2 == 0)
            ++g.X;
        else
            ++g.Y;
        if (free(g)) out.push_back(g);
    }
    // Sideways: one step right and one down keeps the distance from the start.
    int k = 0, dir = 1;
    while (int(measured.size()) < MeasuredMoves) {
        k += dir;
        if (k == 30 || k == -30) dir = -dir;
        Point p{g.X + k, g.Y - k};
        if (free(p) && (measured.empty() || !(measured.back() == p))) measured.push_back(p);
    }
    return out;
}

}  // namespace

int RunDragBench() {
    Log::SetConsole(false);
    Engine engine;
    Screen::SetSize(1280, 720);
    InputModule& input = AssembleEngine(engine, EngineParts{});
    auto pointerSource = std::make_unique<ProgrammaticInput>();
    ProgrammaticInput& pointer = *pointerSource;
    input.SetSource(std::move(pointerSource));
    input.State().SetScreenSize({1280, 720});
    RegisterEngineComponents();
    RegisterBuilderComponents();
    Layers::Reset();
    Scene& scene = engine.GetScene();
    std::string error;
    if (!LoadSceneFile(TARVO_ASSETS_DIR "/town.json", scene, &error)) {
        std::fprintf(stderr, "drag bench: %s\n", error.c_str());
        return 1;
    }
    TownSessionOptions options;
    options.gridSide = Side;  // no town file: nothing is read or kept
    TownSession session;
    if (!session.Prepare(scene, options, &error)) {
        std::fprintf(stderr, "drag bench: %s\n", error.c_str());
        return 1;
    }
    engine.Frame(1.0f / 60);
    auto* placement = scene.FindComponent<PlacementManager>();
    auto* roads = scene.FindComponent<RoadManager>();
    auto* fixer = scene.FindComponent<RoadFixer>();
    Camera* camera = Camera::Main();
    auto* builder = scene.FindComponent<GameManager>();
    if (!placement || !roads || !fixer || !camera || !builder) {
        std::fprintf(stderr, "drag bench: the town scene lacks its builder or camera\n");
        return 1;
    }
    builder->RoadPlacementHandler();  // the road tool, as the player picks it
    if (!placement->ReplaceTown(MakeTown(*fixer), &error)) {
        std::fprintf(stderr, "drag bench: %s\n", error.c_str());
        return 1;
    }
    engine.RunFrames(3);
    // Straight down over the middle of the drag, high enough that the picture's height (its
    // narrow side) holds all of it with room to spare, whatever the scene's field of view.
    Transform& view = camera->GetTransform();
    float height = 170 / std::tan(camera->fieldOfView * 0.5f * float(M_PI) / 180);
    view.SetPosition({DragStart.X + 150.0f, height, DragStart.Y + 150.0f});
    view.SetRotation(Quat::Euler(90, 0, 0));
    engine.RunFrames(2);

    const Grid& grid = *placement->placementGrid;
    std::vector<Point> measured;
    const std::vector<Point> growth = Goals(grid, measured);
    auto pointAt = [&](Point cell, bool down) {
        Vec3 s = camera->WorldToScreenPoint({float(cell.X), 0, float(cell.Y)});
        pointer.SetPointer(down, {s.x, s.y});
    };
    pointAt(DragStart, true);
    engine.Frame(1.0f / 60);
    for (Point g : growth) {
        pointAt(g, true);
        engine.Frame(1.0f / 60);
    }
    // Warm: a few rounds across, so that every buffer has seen its largest use.
    for (int round = 0; round < 2; ++round)
        for (Point g : measured) {
            pointAt(g, true);
            engine.Frame(1.0f / 60);
        }

    // Every round drags over the same goals from the same start, so move i of each round
    // redraws the same road; each move keeps its least frame of the rounds, as each search
    // below keeps its least time (the least is the one least disturbed by other work).
    struct Move {
        Point start, goal;
        size_t tiles = 0;
        double frameUs = 1e30, searchUs = 1e30;
    };
    std::vector<Move> moves(measured.size());
    std::vector<double> stillUs;
    stillUs.reserve(measured.size() * FrameRounds);
    uint64_t allocs = 0;
    size_t tiles = 0;
    for (int round = 0; round < FrameRounds; ++round)
        for (size_t i = 0; i < measured.size(); ++i) {
            pointAt(measured[i], true);
            uint64_t a0 = AllocCounter::Count();
            auto t0 = Clock::now();
            engine.Frame(1.0f / 60);
            auto t1 = Clock::now();
            allocs += AllocCounter::Count() - a0;
            size_t n = roads->temporaryPlacementPositions.size();
            tiles += n;
            Move& m = moves[i];
            m.tiles = n;
            if (n > 0) {
                Vec3Int s = roads->startPosition, e = roads->temporaryPlacementPositions.front();
                m.start = Point(s.x, s.z);
                m.goal = Point(e.x, e.z);
            }
            m.frameUs = std::min(m.frameUs, Micros(t1 - t0));
            // The pointer held still: the frame a drag costs between moves.
            auto t2 = Clock::now();
            engine.Frame(1.0f / 60);
            stillUs.push_back(Micros(Clock::now() - t2));
        }
    std::erase_if(moves, [](const Move& m) { return m.tiles == 0; });

    for (int r = 0; r < SearchRounds; ++r)
        for (Move& m : moves) {
            Vec3Int s{m.start.X, 0, m.start.Y};
            Vec3Int g{m.goal.X, 0, m.goal.Y};
            auto t0 = Clock::now();
            auto path = placement->GetPathBetween(s, g);
            double us = Micros(Clock::now() - t0);
            if (path.size() != m.tiles) {
                std::fprintf(stderr, "drag bench: the search gave %zu tiles, the drag %zu\n",
                             path.size(), m.tiles);
                return 1;
            }
            m.searchUs = std::min(m.searchUs, us);
        }
    std::vector<double> frameUs, searchUs;
    size_t fewest = SIZE_MAX, most = 0;
    for (const Move& m : moves) {
        frameUs.push_back(m.frameUs);
        searchUs.push_back(m.searchUs);
        fewest = std::min(fewest, m.tiles);
        most = std::max(most, m.tiles);
    }
    int nodes = 0, active = 0;
    scene.CountNodes(nodes, active);
    const double frame = Median(frameUs), search = Median(searchUs);
    std::printf("\ndrag bench: %d x %d grid, %zu road cells, %zu committed structures, %d nodes\n",
                Side, Side, grid.RoadList().size() - placement->temporaryRoadobjects.size(),
                placement->structureDictionary.size(), nodes);
    std::printf("drag bench: %zu moves of the pointer, %d rounds, roads of %zu to %zu tiles\n",
                moves.size(), FrameRounds, fewest, most);
    std::printf("drag bench: still frame us %.1f (the pointer held in place)\n", Median(stillUs));
    std::printf("drag bench: frame us %.1f search us %.1f ratio %.2f allocations per tile %.3f\n",
                frame, search, frame / search, double(allocs) / double(std::max<size_t>(tiles, 1)));
    pointer.SetPointer(false, {0, 0});
    engine.Frame(1.0f / 60);
    return 0;
}
