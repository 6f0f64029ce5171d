// Path search speed: the bucketed search against the plain list form, corner to corner on
// empty and obstructed grids, with the heap allocations each search makes; then a road drag
// over a large town beside its search (bench/grid_drag_bench.cpp). "--drag-only" runs the
// drag alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>

#include "bench/alloc_counter.h"
#include "bench/grid_drag_bench.h"
#include "builder/grid_search.h"
#include "tests/builder/literal_grid_search.h"

namespace {

// A side x side grid with `obstaclePercent` of its cells Structure, the two corners kept
// free, and a path between them (the first seed that gives one). `blockOffPathCorner`
// blocks the corner (0, side - 1), which the path does not pass: the grid stays open
// ground, but the rectangle from corner to corner is no longer free, so the search cannot
// take its shortcut and runs in full.
Grid MakeGrid(int side, int obstaclePercent, bool blockOffPathCorner) {
    for (uint32_t seed = 1;; ++seed) {
        Grid grid(side, side);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> percent(0, 99);
        for (int z = 0; z < side; ++z) {
            for (int x = 0; x < side; ++x) {
                if (percent(rng) < obstaclePercent) grid.Set(x, z, CellType::Structure);
            }
        }
        grid.Set(0, 0, CellType::Empty);
        grid.Set(side - 1, side - 1, CellType::Empty);
        if (blockOffPathCorner) grid.Set(0, side - 1, CellType::Structure);
        if (!GridSearch::AStarSearch(grid, {0, 0}, {side - 1, side - 1}).empty()) return grid;
    }
}

void Fast(benchmark::State& state) {
    const int side = int(state.range(0));
    const Grid grid = MakeGrid(side, int(state.range(1)), state.range(2) != 0);
    const Point goal(side - 1, side - 1);
    benchmark::DoNotOptimize(GridSearch::AStarSearch(grid, {0, 0}, goal));  // warm-up
    const auto before = AllocCounter::Count();
    for (auto _ : state) {
        auto path = GridSearch::AStarSearch(grid, {0, 0}, goal);
        benchmark::DoNotOptimize(path.data());
    }
    const double perSearch = double(AllocCounter::Count() - before) / double(state.iterations());
    state.counters["allocs"] = perSearch;
    // The returned path is one allocation; anything more would be the search's own.
    state.counters["extra_allocs"] = perSearch - 1;
}

void Plain(benchmark::State& state) {
    const int side = int(state.range(0));
    const Grid grid = MakeGrid(side, int(state.range(1)), state.range(2) != 0);
    const Point goal(side - 1, side - 1);
    const auto before = AllocCounter::Count();
    for (auto _ : state) {
        // The plain form's working state lives for one search.
        literal::PlainSearch search;
        auto path = search.Run(grid, {0, 0}, goal);
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["allocs"] = double(AllocCounter::Count() - before) / double(state.iterations());
}

// Empty, empty but for one cell off the path, and 25% obstacles, at each size.
void Cases(benchmark::internal::Benchmark* b) {
    for (int side : {64, 128, 256}) {
        b->Args({side, 0, 0});
        b->Args({side, 0, 1});
        b->Args({side, 25, 0});
    }
    b->ArgNames({"side", "obstacles%", "offPathCorner"});
}

BENCHMARK(Fast)->Apply(Cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(Plain)->Apply(Cases)->Unit(benchmark::kMicrosecond);

// Prints the usual table and keeps each case's least time per iteration (the least is the
// one least disturbed by other work on the machine), or its least median when only
// aggregates are reported, so that the ratios can follow it.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, as the library's own console output does.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    std::vector<std::string> names;       // in the order they ran
    std::map<std::string, double> times;  // ns per iteration

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Single runs, or the medians when only aggregates are reported.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = run.run_name.str();
            const double ns =
                run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto [it, added] = times.emplace(name, ns);
            if (added) {
                names.push_back(name);
            } else {
                it->second = std::min(it->second, ns);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--drag-only") return RunDragBench();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nplain form time / bucketed search time, corner to corner (least times):\n");
    for (const std::string& name : reporter.names) {
        if (name.rfind("Fast/", 0) != 0) continue;
        const std::string args = name.substr(5);
        auto plain = reporter.times.find("Plain/" + args);
        if (plain == reporter.times.end()) continue;
        std::printf("  %-40s %8.0fx\n", args.c_str(), plain->second / reporter.times[name]);
    }
    benchmark::Shutdown();
    return RunDragBench();
}
