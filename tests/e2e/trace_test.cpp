// The game as the player sees it, read from the --trace of whole runs of the
// program: on every played frame the map shows the target or the arrow points at
// it, and the motorbike is in sight (no building that is not see-through stands
// between the camera and it).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace {

int RunTarvo(const std::string& args) {
    std::string command = std::string("'") + TARVO_BINARY + "' " + args + " >/dev/null 2>&1";
    int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::vector<nlohmann::json> ReadTrace(const std::string& path) {
    std::vector<nlohmann::json> frames;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        frames.push_back(nlohmann::json::parse(line));
    return frames;
}

bool TargetOnMap(const nlohmann::json& f) {
    const auto& t = f["target"];
    const auto& m = f["map"];
    if (t.is_null() || m.is_null()) return false;
    double x = t[0], z = t[2];
    return x >= double(m[0]) && z >= double(m[1]) && x <= double(m[2]) && z <= double(m[3]);
}

struct TwoLevels : ::testing::Test {
    static void SetUpTestSuite() {
        data = std::make_unique<TempDir>();
        tracePath = (data->Path() / "trace.jsonl").string();
        status = RunTarvo("delivery --headless --autopilot --levels 2 --seed 1 --data-dir '" +
                          data->Path().string() + "' --trace '" + tracePath + "'");
        frames = ReadTrace(tracePath);
    }
    static void TearDownTestSuite() {
        frames.clear();
        data.reset();
    }
    static inline std::unique_ptr<TempDir> data;
    static inline std::string tracePath;
    static inline int status = -1;
    static inline std::vector<nlohmann::json> frames;
};

TEST_F(TwoLevels, EveryFrameIsTracedWithTheFieldsItPromises) {
    ASSERT_EQ(status, 0);
    ASSERT_GT(frames.size(), 1000u);
    for (const char* field : {"frame", "time", "timeScale", "state", "level", "balance", "player",
                              "camera", "target", "arrow", "map", "orders", "faded"})
        EXPECT_TRUE(frames.front().contains(field)) << field;
    std::set<std::string> states;
    long last = -1;
    for (const auto& f : frames) {
        states.insert(f["state"].get<std::string>());
        EXPECT_EQ(f["frame"].get<long>(), last + 1);
        last = f["frame"];
    }
    for (const char* s : {"splash", "intro", "playing", "won"}) EXPECT_TRUE(states.contains(s)) << s;
    EXPECT_EQ(frames.back()["level"], 3);
}

TEST_F(TwoLevels, OnEveryPlayedFrameTheTargetIsOnTheMapOrPointedAt) {
    ASSERT_EQ(status, 0);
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
    std::printf("guidance: %ld of %ld played frames guided (%ld on the map, %ld with the arrow, "
                "%ld without a target)\n",
                guided, played, onMap, pointed, noTarget);
    EXPECT_GT(played, 1000);
    EXPECT_EQ(guided, played);
}

TEST_F(TwoLevels, TheBikeIsInSightOnAtLeast99PercentOfPlayedFrames) {
    ASSERT_EQ(status, 0);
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

}  // namespace
