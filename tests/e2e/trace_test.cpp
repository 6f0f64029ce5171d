// The game as the player sees it, read from the --trace of whole runs of the
// program: on every played frame the map shows the target or the arrow points at
// it, and the motorbike is in sight (no building that is not see-through stands
// between the camera and it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/tarvo_process.h"
#include "tests/temp_dir.h"

namespace {

using TarvoProcess::RunTarvo;

std::vector<nlohmann::json> ReadTrace(const std::string& path) {
    std::vector<nlohmann::json> frames;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) frames.push_back(nlohmann::json::parse(line));
    return frames;
}

bool TargetOnMap(const nlohmann::json& f) {
    const auto& t = f["target"];
    const auto& m = f["map"];
    if (t.is_null() || m.is_null()) return false;
    double x = t[0], z = t[2];
    return x >= double(m[0]) && z >= double(m[1]) && x <= double(m[2]) && z <= double(m[3]);
}

// One two-level autopilot run on the real city, read by every check below (each
// test process would otherwise play it again).
struct TwoLevels {
    TempDir data;
    std::string tracePath = (data.Path() / "trace.jsonl").string();
    int status = RunTarvo("delivery --headless --autopilot --levels 2 --seed 1 --data-dir '" +
                          data.Path().string() + "' --trace '" + tracePath + "'")
                     .status;
    std::vector<nlohmann::json> frames = ReadTrace(tracePath);

    void EveryFrameIsTracedWithTheFieldsItPromises();
    void OnEveryPlayedFrameTheTargetIsOnTheMapOrPointedAt();
    void TheBikeIsInSightOnAtLeast99PercentOfPlayedFrames();
    void TheBikeIsLargeEnoughAndInViewSoonAfterEveryStart();
};

void TwoLevels::EveryFrameIsTracedWithTheFieldsItPromises() {
    ASSERT_GT(frames.size(), 1000u);
    for (const char* field : {"frame", "time", "timeScale", "state", "level", "balance", "player",
                              "camera", "cameraPitch", "target", "arrow", "map", "orders", "faded"})
        EXPECT_TRUE(frames.front().contains(field)) << field;
    std::set<std::string> states;
    long last = -1;
    for (const auto& f : frames) {
        states.insert(f["state"].get<std::string>());
        EXPECT_EQ(f["frame"].get<long>(), last + 1);
        last = f["frame"];
    }
    for (const char* s : {"splash", "intro", "playing", "won"})
        EXPECT_TRUE(states.contains(s)) << s;
    EXPECT_EQ(frames.back()["level"], 3);
}

void TwoLevels::OnEveryPlayedFrameTheTargetIsOnTheMapOrPointedAt() {
    long played = 0, guided = 0, onMap = 0, pointed = 0, noTarget = 0;
    for (const auto& f : frames) {
        if (f["state"] != "playing") continue;
        ++played;
        if (f["target"].is_null()) {
            ++noTarget;  // between a delivery and the next order: nothing to guide to
            ++guided;
            continue;
        }
        bool map = TargetOnMap(f), arrow = f["arrow"].get<bool>();
        onMap += map;
        pointed += arrow;
        guided += map || arrow;
        EXPECT_TRUE(map || arrow) << "frame " << f["frame"];
    }
    std::printf(
        "guidance: %ld of %ld played frames guided (%ld on the map, %ld with the arrow, "
        "%ld without a target)\n",
        guided, played, onMap, pointed, noTarget);
    EXPECT_GT(played, 1000);
    EXPECT_EQ(guided, played);
}

void TwoLevels::TheBikeIsInSightOnAtLeast99PercentOfPlayedFrames() {
    long played = 0, inSight = 0, fadedFrames = 0;
    for (const auto& f : frames) {
        if (f["state"] != "playing") continue;
        ++played;
        inSight += !f["hidden"].get<bool>();
        fadedFrames += !f["faded"].empty();
    }
    std::printf("sight: bike unhidden on %ld of %ld played frames; buildings faded on %ld\n",
                inSight, played, fadedFrames);
    EXPECT_GT(played, 1000);
    EXPECT_GE(double(inSight), 0.99 * double(played));
}

// The game camera as the city places it: its vertical field of view, read from the
// scene file; its pitch about x (it never turns) is traced frame by frame, as the camera
// swings up over buildings in the way.
struct GameCamera {
    double fov = 0;  // degrees
    int width = 1280, height = 720;
    GameCamera() {
        std::ifstream in(TARVO_ASSETS_DIR "/delivery.json");
        nlohmann::json scene = nlohmann::json::parse(in);
        for (const auto& n : scene["nodes"]) {
            if (n["name"] != "Main Camera") continue;
            for (const auto& c : n["components"])
                if (c["type"] == "Camera") fov = c["fields"]["fieldOfView"];
        }
    }
    // Screen position in pixels, y up, of a world point seen from the frame's camera;
    // false when behind the camera.
    bool Project(const nlohmann::json& f, const double p[3], double& x, double& y) const {
        double a = f["cameraPitch"].get<double>() * M_PI / 180;
        double dx = p[0] - double(f["camera"][0]), dy = p[1] - double(f["camera"][1]),
               dz = p[2] - double(f["camera"][2]);
        // Camera axes: right +x; forward (0, -sin a, cos a); up (0, cos a, sin a).
        double depth = -dy * std::sin(a) + dz * std::cos(a);
        double up = dy * std::cos(a) + dz * std::sin(a);
        if (depth <= 0.01) return false;
        double t = std::tan(fov * M_PI / 360);
        x = width / 2.0 + dx / depth / (t * width / height) * (width / 2.0);
        y = height / 2.0 + up / depth / t * (height / 2.0);
        return true;
    }
};

// The motorbike's length on screen: its box (the ground to the rider's head, and from the
// rear wheel's edge 1.24 units behind its origin to the front wheel's 1.28 ahead, facing the
// way it last moved) projected, measured along the screen axis of its heading.
double BikePixelsLong(const GameCamera& cam, const nlohmann::json& f, bool alongZ) {
    double o[3] = {f["player"][0], f["player"][1], f["player"][2]};
    double lo = 1e9, hi = -1e9;
    for (double h : {-0.6, 1.55})
        for (double l : {-1.24, 1.28})
            for (double w : {-0.35, 0.35}) {
                double p[3] = {o[0] + (alongZ ? w : l), o[1] + h, o[2] + (alongZ ? l : w)};
                double x = 0, y = 0;
                if (!cam.Project(f, p, x, y)) return 0;
                lo = std::min(lo, alongZ ? y : x);
                hi = std::max(hi, alongZ ? y : x);
            }
    return hi - lo;
}

bool BikeInView(const GameCamera& cam, const nlohmann::json& f) {
    double p[3] = {f["player"][0], double(f["player"][1]) + 0.5, f["player"][2]};
    double x = 0, y = 0;
    return cam.Project(f, p, x, y) && x > 0 && x < cam.width && y > 0 && y < cam.height;
}

// At 1280 x 720 the motorbike is at least 45 px long, and within half a second of
// every level start or retry it is in the picture.
void TwoLevels::TheBikeIsLargeEnoughAndInViewSoonAfterEveryStart() {
    GameCamera cam;
    ASSERT_GT(cam.fov, 0);
    double smallest = 1e9;
    int starts = 0;
    size_t settled = 0;  // the first frame after the catch-up of the last start
    bool alongZ = true;  // the bike's heading, from its last move
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        if (f["state"] != "playing") continue;
        bool started = i > 0 && frames[i - 1]["state"] != "playing";
        if (started) settled = i + 30;
        if (i > 0) {
            double dx = double(f["player"][0]) - double(frames[i - 1]["player"][0]);
            double dz = double(f["player"][2]) - double(frames[i - 1]["player"][2]);
            if (std::hypot(dx, dz) > 1e-3) alongZ = std::fabs(dz) > std::fabs(dx);
        }
        if (i >= settled) smallest = std::min(smallest, BikePixelsLong(cam, f, alongZ));
        if (!started) continue;
        ++starts;
        size_t soon = std::min(frames.size() - 1, i + 30);  // half a second at 60 frames
        EXPECT_TRUE(BikeInView(cam, frames[soon])) << "frame " << frames[soon]["frame"];
    }
    std::printf(
        "bike: at least %.0f px long on every played frame from half a second after a "
        "start; %d starts\n",
        smallest, starts);
    EXPECT_GE(starts, 2);
    EXPECT_GE(smallest, 45);
}

TEST(Trace, ATwoLevelRunKeepsTheBikeInSightAndItsTargetGuided) {
    TwoLevels run;
    ASSERT_EQ(run.status, 0);
    {
        SCOPED_TRACE("fields");
        run.EveryFrameIsTracedWithTheFieldsItPromises();
    }
    {
        SCOPED_TRACE("guidance");
        run.OnEveryPlayedFrameTheTargetIsOnTheMapOrPointedAt();
    }
    {
        SCOPED_TRACE("sight");
        run.TheBikeIsInSightOnAtLeast99PercentOfPlayedFrames();
    }
    {
        SCOPED_TRACE("size and return to view");
        run.TheBikeIsLargeEnoughAndInViewSoonAfterEveryStart();
    }
}

// A run that draws every frame (offscreen, small) counts the bike's pixels in each drawn
// picture; those nothing covers are no more than all of them, and "hidden" says whether
// fewer than 90% show. Riding the first street, the bike is in sight.
TEST(Trace, ADrawnRunCountsTheBikesPixelsAndHiddenAgrees) {
    TempDir data;
    std::string trace = (data.Path() / "trace.jsonl").string();
    // A drawing run: leak checking off for the software GL driver's leftovers, as in the
    // screenshot runs.
    int status = RunTarvo(
                     "delivery --headless --autopilot --seed 1 --max-minutes 0.05 --draw-all "
                     "--size 320x180 --data-dir '" +
                         data.Path().string() + "' --trace '" + trace + "'",
                     TarvoProcess::WithoutLeakCheck())
                     .status;
    EXPECT_EQ(status, 1);  // the time limit came before a win
    std::vector<nlohmann::json> frames = ReadTrace(trace);
    ASSERT_GT(frames.size(), 100u);
    long played = 0, seen = 0;
    for (const auto& f : frames) {
        ASSERT_TRUE(f.contains("bikePixels")) << f["frame"];
        long pixels = f["bikePixels"], visible = f["bikeVisiblePixels"];
        EXPECT_LE(visible, pixels);
        EXPECT_EQ(f["hidden"].get<bool>(), pixels == 0 || double(visible) < 0.9 * double(pixels))
            << f["frame"];
        if (f["state"] != "playing") continue;
        ++played;
        seen += pixels > 0 && !f["hidden"].get<bool>();
    }
    EXPECT_GT(played, 60);
    EXPECT_GE(double(seen), 0.9 * double(played));
}

}  // namespace
