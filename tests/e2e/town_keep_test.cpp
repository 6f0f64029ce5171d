// The kept town through the program: undo and redo over a long random session against the
// towns recorded on the way, a town that survives kill -9 right after a step, a damaged town
// file, share codes between runs, and the grid sizes --grid accepts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/temp_dir.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs `tarvo town --headless` with the data folder of `dir` and the given arguments.
RunResult Town(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = std::string("\"") + TARVO_BINARY + "\" town --headless --seed 1" +
                          " --data-dir \"" + (dir / "data").string() + "\"";
    for (const std::string& a : args) command += " \"" + a + "\"";
    command +=
        " > \"" + (dir / "stdout.txt").string() + "\" 2> \"" + (dir / "stderr.txt").string() + "\"";
    int status = std::system(command.c_str());
    RunResult run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(dir / "stdout.txt");
    run.err = ReadFile(dir / "stderr.txt");
    return run;
}

nlohmann::json Dump(const TempDir& dir, std::vector<std::string> args) {
    args.push_back("--dump-town");
    args.push_back((dir / "town.json").string());
    RunResult run = Town(dir, args);
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(ReadFile(dir / "town.json"));
}

std::vector<nlohmann::json> Lines(const std::filesystem::path& path) {
    std::vector<nlohmann::json> out;
    std::istringstream in(ReadFile(path));
    // A line the program is still writing is not read yet.
    for (std::string line; std::getline(in, line) && !in.eof();) {
        auto json = nlohmann::json::parse(line, nullptr, false);
        if (json.is_discarded()) break;
        out.push_back(std::move(json));
    }
    return out;
}

std::string Script(const TempDir& dir, const std::string& text) {
    std::filesystem::path path = dir / "script.txt";
    std::ofstream(path) << text;
    return path.string();
}

TEST(TownKeep, UndoAndRedoGiveBackTheTownsOfALongRandomSession) {
    TempDir dir;
    std::mt19937 rng(11);
    // Cells the session has used (road ends, buildings): buildings go beside them and the
    // bulldozer aims at them, so that most presses make a step.
    std::vector<std::pair<int, int>> used{{5, 5}};
    auto fresh = [&] {
        std::pair<int, int> c{int(rng() % 14), int(rng() % 14)};
        used.push_back(c);
        return c;
    };
    auto text = [](std::pair<int, int> c) {
        return std::to_string(c.first) + " " + std::to_string(c.second);
    };
    auto beside = [&] {
        auto c = used[rng() % used.size()];
        (rng() % 2 ? c.first : c.second) += rng() % 2 ? 1 : -1;
        used.push_back(c);
        return c;
    };
    std::ostringstream s;
    std::string mode;
    auto choose = [&](const std::string& m) {
        if (m != mode) s << "mode " << m << "\n";
        mode = m;
    };
    for (int i = 0; i < 400; ++i) {
        switch (rng() % 6) {
            case 0:
            case 1:
                choose("road");
                s << "press " << text(fresh()) << "\ndrag " << text(fresh()) << "\nrelease\n";
                break;
            case 2:
            case 3:
                choose(rng() % 3 ? "house" : "special");
                s << "press " << text(beside()) << "\nrelease\n";
                break;
            default:
                choose("bulldoze");
                s << "press " << text(used[rng() % used.size()]) << "\nrelease\n";
                break;
        }
        s << "undo\nredo\n";
    }
    // And all the way back, then forward again.
    for (int i = 0; i < 260; ++i) s << "undo\n";
    for (int i = 0; i < 260; ++i) s << "redo\n";
    // The town is saved (and flushed to its disk) after each of the thousand changes; in
    // memory where the system offers it, so the run checks the journal, not the disk.
    std::filesystem::path town = dir / "data" / "town.tvt";
    std::error_code ec;
    std::filesystem::path shm = "/dev/shm/tarvo-town-" + std::to_string(getpid());
    if (std::filesystem::create_directories(shm, ec)) town = shm / "town.tvt";
    RunResult run = Town(dir, {"--input", Script(dir, s.str()), "--dump-steps",
                               (dir / "steps.jsonl").string(), "--town", town.string()});
    if (town.parent_path() == shm) std::filesystem::remove_all(shm, ec);
    ASSERT_EQ(run.status, 0) << run.err;

    // The towns in journal order, the town at start first; `at` is the current one.
    auto lines = Lines(dir / "steps.jsonl");
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines[0]["change"], "start");
    std::vector<nlohmann::json> towns{lines[0]["town"]};
    size_t at = 0, commits = 0, undos = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string change = lines[i]["change"];
        const nlohmann::json& town = lines[i]["town"];
        if (change == "commit") {
            towns.resize(at + 1);
            towns.push_back(town);
            ++at;
            ++commits;
        } else if (change == "undo") {
            ASSERT_GT(at, 0u) << "line " << i;
            --at;
            ++undos;
            ASSERT_EQ(town, towns[at]) << "undo at line " << i;
        } else {
            ASSERT_EQ(change, "redo") << "line " << i;
            ASSERT_LT(at + 1, towns.size()) << "line " << i;
            ++at;
            ASSERT_EQ(town, towns[at]) << "redo at line " << i;
        }
    }
    std::printf("%zu steps, %zu undone\n", commits, undos);
    EXPECT_GE(commits, 200u);
    EXPECT_GE(undos, commits + 200);
    EXPECT_EQ(at, towns.size() - 1);
    // Every kind of step happened.
    std::string all = ReadFile(dir / "steps.jsonl");
    for (const char* model : {"house_", "special_", "corner"})
        EXPECT_NE(all.find(model), std::string::npos) << model;
}

TEST(TownKeep, RemovalRefixesItsNeighboursThroughTheProgram) {
    TempDir dir;
    auto town = Dump(dir, {"--input", Script(dir,
                                             "mode road\npress 0 0\ndrag 2 2\nrelease\n"
                                             "mode bulldoze\npress 2 1\nrelease\n")});
    EXPECT_EQ(town["cells"][0], "RRR" + std::string(27, '.'));
    EXPECT_EQ(town["cells"][1], std::string(30, '.'));
    EXPECT_EQ(town["cells"][2], "..R" + std::string(27, '.'));
    nlohmann::json corner = town["structures"][2];
    EXPECT_EQ(corner["x"], 2);
    EXPECT_EQ(corner["model"], "deadEnd");
    EXPECT_EQ(corner["turn"], 180);
}

TEST(TownKeep, TownSurvivesKillNineRightAfterAStep) {
    TempDir dir;
    std::string script = Script(dir,
                                "mode road\npress 1 1\ndrag 6 3\nrelease\nmode house\n"
                                "press 2 2\nrelease\nwait 100000000\n");
    std::filesystem::create_directories(dir / "data");
    std::string steps = (dir / "steps.jsonl").string();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execl(TARVO_BINARY, TARVO_BINARY, "town", "--headless", "--data-dir",
              (dir / "data").c_str(), "--input", script.c_str(), "--dump-steps", steps.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Killed as soon as the second step (the house) is reported: the start, then two steps.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Lines(steps).size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto lines = Lines(steps);
    ASSERT_EQ(lines.size(), 3u);
    nlohmann::json last = lines.back()["town"];
    ASSERT_NE(last["cells"][2].get<std::string>().find('S'), std::string::npos);
    EXPECT_EQ(Dump(dir, {"--input", Script(dir, "wait 1\n")}), last);
}

TEST(TownKeep, DamagedTownFileStartsEmptyKeepsTheFileAndSaysSo) {
    TempDir dir;
    std::filesystem::create_directories(dir / "data");
    std::string garbage = "tarvo town 1\nTV1.this-is-not-a-town\n";
    std::ofstream(dir / "data" / "town.tvt", std::ios::binary) << garbage;
    auto town = Dump(dir, {"--input", Script(dir, "wait 1\n")});
    EXPECT_TRUE(town["roads"].empty());
    EXPECT_TRUE(town["structures"].empty());
    EXPECT_EQ(ReadFile(dir / "data" / "town.tvt.damaged-1"), garbage);
    std::string log = ReadFile(dir / "data" / "tarvo.log");
    EXPECT_NE(log.find("town.tvt: share code:"), std::string::npos) << log;
    EXPECT_NE(log.find("moved to"), std::string::npos) << log;
}

TEST(TownKeep, ShareCodeRoundTripsBetweenRunsAndAChangedCharacterIsRefused) {
    TempDir from;
    auto built = Dump(from, {"--input", Script(from,
                                               "mode road\npress 0 0\ndrag 8 5\nrelease\n"
                                               "mode house\npress 1 1\nrelease\n"
                                               "mode special\npress 7 1\nrelease\n")});
    RunResult exported = Town(from, {"--export-code"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::string code = exported.out.substr(0, exported.out.find('\n'));
    ASSERT_EQ(code.rfind("TV1.", 0), 0u) << exported.out;

    TempDir to;
    EXPECT_EQ(Dump(to, {"--import-code", code, "--input", Script(to, "wait 1\n")}), built);
    // Pasted through the clipboard and the question, as a player does.
    TempDir pasted;
    EXPECT_EQ(Dump(pasted, {"--input", Script(pasted, "zoom 3\npaste-code " + code + "\n")}),
              built);

    // Changes at positions spread over the code, prefix and checksum included (the reader
    // is checked against every change of every character by the builder's own tests).
    for (size_t i : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(4), code.size() / 2,
                     code.size() - 2, code.size() - 1}) {
        TempDir other;
        std::string changed = code;
        changed[i] = changed[i] == 'A' ? 'B' : 'A';
        RunResult run = Town(other, {"--import-code", changed});
        EXPECT_NE(run.status, 0) << "position " << i;
        EXPECT_NE(run.err.find("share code: "), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(other / "data" / "town.tvt")) << "position " << i;
    }
    RunResult cut = Town(to, {"--import-code", code.substr(0, code.size() - 3)});
    EXPECT_NE(cut.status, 0);
    EXPECT_EQ(Dump(to, {"--input", Script(to, "wait 1\n")}), built);
}

TEST(TownKeep, GridSideIsTenToTwoHundredFiftySix) {
    TempDir dir;
    for (const char* side : {"257", "9", "65536"}) {
        RunResult run = Town(dir, {"--grid", side});
        EXPECT_EQ(run.status, 2) << side;
        EXPECT_NE(
            run.err.find("tarvo: --grid: '" + std::string(side) + "' is out of range (10 to 256)"),
            std::string::npos)
            << run.err;
    }
    auto town = Dump(dir, {"--grid", "12", "--input",
                           Script(dir,
                                  "mode road\npress 0 0\n"
                                  "drag 11 11\nrelease\n")});
    EXPECT_EQ(town["width"], 12);
    EXPECT_EQ(town["height"], 12);
    EXPECT_EQ(town["roads"].size(), 23u);
    // The 12 x 12 town has a file of its own; the scene's town file is untouched.
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "town-12.tvt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "town.tvt"));
}

}  // namespace

namespace {

// A replay in the player's data folder starts from the recorded session, not from the kept
// town, and leaves the kept town as it was.
TEST(TownKeep, ReplayNeitherLoadsNorOverwritesTheKeptTown) {
    TempDir dir;
    std::string script = Script(dir, "mode road\npress 0 0\ndrag 4 4\nrelease\n");
    auto recorded = Dump(dir, {"--input", script, "--record", (dir / "t.replay").string()});
    // The player goes on building; the kept town now differs from the recording's start.
    Dump(dir, {"--input", Script(dir, "mode road\npress 8 8\ndrag 12 8\nrelease\n")});
    std::string kept = ReadFile(dir / "data" / "town.tvt");

    std::string command = std::string("\"") + TARVO_BINARY + "\" --replay \"" +
                          (dir / "t.replay").string() + "\" --headless --data-dir \"" +
                          (dir / "data").string() + "\" --dump-town \"" +
                          (dir / "replayed.json").string() + "\" > /dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(nlohmann::json::parse(ReadFile(dir / "replayed.json")), recorded);
    EXPECT_EQ(ReadFile(dir / "data" / "town.tvt"), kept);
}

}  // namespace
