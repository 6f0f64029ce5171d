// The drawn frame: the delivery game at level 3 with the autopilot, rendered offscreen at
// 1280x720, alternately at the low and the high quality level in rounds of drawn frames.
// Prints frames per second of each level, the main thread's CPU time per drawn frame and the
// process's (every thread: a software GL's rasterisers), and the heap calls and bytes per drawn
// frame of the whole process, the GL driver's own malloc included.
// Usage: tarvo_draw_bench [FRAMES_PER_LEVEL] [--only low|high] [--shots DIR] [--where N].
// --only measures one level (for a profiler or an instruction count); with --shots the same frame
// is also written at both levels as DIR/draw_low.png and DIR/draw_high.png; --where N traces N
// more drawn frames of each measured level and prints the call stacks their heap bytes come
// from (the program's own frames named with addr2line, the libraries' as file+offset).
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/delivery_run.h"
#include "app/graphics.h"
#include "bench/heap_counter.h"
#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/random/random_source.h"
#include "engine/render/render_quality.h"
#include "engine/settings/settings_store.h"
#include "engine/time/frame_clock.h"
#include "logic/level_mgr.h"

namespace {

using Clock = std::chrono::steady_clock;
using RenderQuality::Level;

constexpr int DefaultFramesPerLevel = 300;
constexpr int Rounds = 5;  // per level, alternating, so a busy machine weighs on both alike

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Tally {
    double wallSeconds = 0, mainCpuSeconds = 0, processCpuSeconds = 0;
    uint64_t heapCalls = 0, heapBytes = 0;
    int frames = 0;
};

// Runs `frames` drawn frames at `level` (after a few unmeasured ones that let the level's
// buffers settle) and adds their figures to `tally`.
bool Measure(DeliveryRun& run, Level level, int frames, Tally& tally) {
    RenderQuality::SetWanted(level);
    for (int i = 0; i < 10; ++i)
        if (!run.Step()) return false;
    auto wall0 = Clock::now();
    double main0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    HeapCounter::Figures heap0 = HeapCounter::Read();
    for (int i = 0; i < frames; ++i)
        if (!run.Step()) return false;
    HeapCounter::Figures heap1 = HeapCounter::Read();
    tally.processCpuSeconds += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    tally.mainCpuSeconds += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0;
    tally.wallSeconds += std::chrono::duration<double>(Clock::now() - wall0).count();
    tally.heapCalls += heap1.calls - heap0.calls;
    tally.heapBytes += heap1.bytes - heap0.bytes;
    tally.frames += frames;
    return true;
}

void Print(const char* name, const Tally& t) {
    double n = std::max(t.frames, 1);
    std::printf("draw bench: %s fps %.1f\n", name, t.frames / std::max(t.wallSeconds, 1e-9));
    std::printf("draw bench: %s main thread cpu ms per drawn frame %.2f\n", name,
                t.mainCpuSeconds * 1000 / n);
    std::printf("draw bench: %s process cpu ms per drawn frame %.2f\n", name,
                t.processCpuSeconds * 1000 / n);
    if (HeapCounter::Counting()) {
        std::printf("draw bench: %s heap calls per drawn frame %.1f\n", name,
                    double(t.heapCalls) / n);
        std::printf("draw bench: %s heap bytes per drawn frame %.0f\n", name,
                    double(t.heapBytes) / n);
    }
}

// The function (and the functions inlined into it) at `offset` of the program's file, from its
// debug information, in one line; empty when addr2line cannot tell.
std::string Name(const std::string& file, uintptr_t offset) {
    static std::map<std::pair<std::string, uintptr_t>, std::string> known;
    auto key = std::make_pair(file, offset);
    if (auto k = known.find(key); k != known.end()) return k->second;
    char command[1024];
    std::snprintf(command, sizeof command, "addr2line -f -i -C -e '%s' 0x%zx 2>/dev/null",
                  file.c_str(), size_t(offset));
    std::string name;
    if (FILE* p = popen(command, "r")) {
        char line[1024];
        for (int i = 0; std::fgets(line, sizeof line, p); ++i) {
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            if (i % 2 == 0) name += (name.empty() ? "" : " < ") + l;  // function lines
        }
        pclose(p);
    }
    return known[key] = name;
}

// The stacks behind the traced frames' heap bytes, most first, down to those with a share of
// `least` (a fraction of the bytes): one line per stack with its share, then its frames.
void PrintStacks(const char* level, int frames, double least) {
    std::vector<HeapCounter::Stack> stacks = HeapCounter::TakeStacks();
    uint64_t total = 0;
    for (const auto& s : stacks) total += s.bytes;
    std::printf("draw bench: where %s: %.0f heap bytes per drawn frame in %zu stacks\n", level,
                double(total) / std::max(frames, 1), stacks.size());
    for (const auto& s : stacks) {
        if (double(s.bytes) < least * double(total)) break;
        std::printf("  %.0f bytes %.1f calls per drawn frame (%.1f%%)\n",
                    double(s.bytes) / std::max(frames, 1), double(s.calls) / std::max(frames, 1),
                    100.0 * double(s.bytes) / double(std::max<uint64_t>(total, 1)));
        for (int f = 0; f < s.depth; ++f) {
            // A return address: the call is the byte before it.
            auto at = reinterpret_cast<uintptr_t>(s.frames[f]) - 1;
            Dl_info info{};
            if (!dladdr(reinterpret_cast<void*>(at), &info) || !info.dli_fname) {
                std::printf("    ?\n");
                continue;
            }
            std::string file = info.dli_fname;
            uintptr_t offset = at - reinterpret_cast<uintptr_t>(info.dli_fbase);
            std::string name;
            if (file.find(".so") == std::string::npos) name = Name(file, offset);
            if (name.empty() && info.dli_sname) name = info.dli_sname;
            std::printf("    %s+0x%zx %s\n", std::filesystem::path(file).filename().c_str(),
                        size_t(offset), name.c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int framesPerLevel = DefaultFramesPerLevel;
    std::string shots, only;
    int where = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc)
            shots = argv[++i];
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strcmp(argv[i], "--where") == 0 && i + 1 < argc)
            where = std::max(1, std::atoi(argv[++i]));
        else
            framesPerLevel = std::max(Rounds, std::atoi(argv[i]));
    }
    Log::SetConsole(false);
    char pattern[] = "/tmp/tarvo_draw_bench_XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("draw bench: temporary folder");
        return 1;
    }
    std::filesystem::path dir = pattern;
    int status = 0;
    {
        auto store = SettingsStore::Open(dir);
        SettingsStore::SetMain(store.get());
        RandomSource::Seed(1);

        Graphics graphics;  // outlives the run, whose engine owns the renderer
        DisplayChoice display;
        display.draw = true;
        display.offscreen = true;
        std::string error;
        if (!graphics.Open(display, &error)) {
            std::fprintf(stderr, "draw bench: %s\n", error.c_str());
            return 1;
        }
        DeliveryRunSettings settings;
        settings.scene = TARVO_ASSETS_DIR "/delivery.json";
        settings.startLevel = 2;  // the third level: the most enemies
        settings.levels = 100;
        settings.maxMinutes = 1e6;
        settings.addModules = [&graphics](Engine& engine) { graphics.AddModules(engine, true); };
        std::ofstream sink("/dev/null");
        settings.out = &sink;
        DeliveryRun run(std::move(settings));
        if (!run.Start(&error)) {
            std::fprintf(stderr, "draw bench: %s\n", error.c_str());
            return 1;
        }
        // Into the level with its enemies, then a few seconds more.
        for (int warm = 0;
             warm < 60 * 60 && !(Logic::LevelMgr::Ins().InGaming && Time::TimeScale() == 1); ++warm)
            run.Step();
        for (int i = 0; i < 120; ++i) run.Step();

        Tally low, high;
        int perRound = framesPerLevel / Rounds;
        bool ran = true;
        for (int r = 0; r < Rounds && ran; ++r) {
            if (only != "high") ran = Measure(run, Level::Low, perRound, low);
            if (ran && only != "low") ran = Measure(run, Level::High, perRound, high);
        }
        if (!ran) {
            std::fprintf(stderr, "draw bench: the run ended before the measured frames\n");
            status = 1;
        }
        std::printf(
            "draw bench: level 3 with the autopilot, 1280x720 offscreen, %d drawn frames "
            "per level in %d rounds each\n",
            low.frames, Rounds);
        Print("low", low);
        Print("high", high);
        Tally both = low;
        both.frames += high.frames;
        both.heapCalls += high.heapCalls;
        both.heapBytes += high.heapBytes;
        both.mainCpuSeconds += high.mainCpuSeconds;
        if (HeapCounter::Counting()) {
            double n = std::max(both.frames, 1);
            std::printf("draw bench: heap calls per drawn frame %.1f\n",
                        double(both.heapCalls) / n);
            std::printf("draw bench: heap bytes per drawn frame %.0f\n",
                        double(both.heapBytes) / n);
        }
        std::printf("draw bench: main thread cpu ms per drawn frame %.2f\n",
                    both.mainCpuSeconds * 1000 / std::max(both.frames, 1));

        for (Level level : {Level::Low, Level::High}) {
            if (where == 0 || !ran || only == (level == Level::Low ? "high" : "low")) continue;
            Tally traced;
            Measure(run, level, 1, traced);  // the level's buffers settled, outside the trace
            HeapCounter::Trace(true);
            for (int i = 0; i < where && ran; ++i) ran = run.Step();
            HeapCounter::Trace(false);
            PrintStacks(RenderQuality::Name(level), where, 0.002);
        }

        if (!shots.empty()) {
            for (Level level : {Level::Low, Level::High}) {
                RenderQuality::SetWanted(level);
                std::string path = shots + "/draw_" + RenderQuality::Name(level) + ".png";
                if (!graphics.ScreenshotNow(path)) status = 1;
            }
        }
        SettingsStore::SetMain(nullptr);
    }
    std::filesystem::remove_all(dir);
    return status;
}
