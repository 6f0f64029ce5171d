// Rides of towns: the autopilot wins the first level of random towns' cities; the program
// refuses a town that cannot be played (exit 2, its message, no file); an exported city
// plays from any folder; a recorded ride names its town and replays exactly.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "builder/share_code.h"
#include "builder/town_file.h"
#include "citygen/random_town.h"
#include "citygen/town_city.h"
#include "core/tessel/singleton.h"
#include "tests/citygen/town_fixture.h"
#include "tests/e2e/delivery_run_fixture.h"

namespace {

namespace fs = std::filesystem;
// The tests generate cities from this scene in their own process. The export test compares such a
// city with the program's file, so both have to start from the same scene.
const fs::path GameCity = TARVO_ASSETS_DIR "/delivery.json";

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Read as binary, so that files can be compared byte for byte. A file that cannot be opened gives
// an empty string, not an error.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Runs the program through the shell and waits for it. Output is piped and errors go to a
// temporary file, so a test can look at the last error line without the game's output mixed in.
Outcome RunTarvo(const std::string& args) {
    Outcome o;
    TempDir errDir;
    std::string command = Quoted(TARVO_BINARY) + " " + args + " 2>" + Quoted(errDir / "err.txt");
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return o;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) o.out.append(buf, n);
    int raw = pclose(pipe);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.err = ReadAll(errDir / "err.txt");
    return o;
}

// The lines a run prints but the log's.
std::string GameLines(const std::string& out) {
    std::istringstream in(out);
    std::string kept;
    // A line that begins with "[" is taken for a log line and dropped. Each kept line gets its
    // newline back, since getline removes it.
    for (std::string l; std::getline(in, l);)
        if (l.rfind("[", 0) != 0) kept += l + "\n";
    return kept;
}

// Searches the folder and everything under it. The error code versions of the calls are used so
// that a missing or unreadable folder ends the search with what was found so far instead of
// throwing.
std::vector<fs::path> CityFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().string().find(".city.json") != std::string::npos)
            found.push_back(it->path());
    return found;
}

using RandomTownRide = E2E::GameRun;

TEST_F(RandomTownRide, AutopilotWinsTheFirstLevelOfEveryTown) {
    // Five of the towns bench/ride_towns.cpp rides twenty of.
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        // The remainder spreads the sizes between 12 and 30. Seeds 1 to 5 give sides of 19, 26,
        // 14, 21 and 28; seed 3, for example, is 21 % 19 = 2, plus 12.
        int side = 12 + int(seed * 7 % 19);
        std::string error;
        std::string scene = GenerateCityScene(RandomTown(seed, side), GameCity, &error);
        // An empty scene is how a failed generation shows itself, with the reason in `error`.
        // Stopping here keeps an empty file from being ridden.
        ASSERT_FALSE(scene.empty()) << "seed " << seed << ": " << error;
        fs::path file = dir / ("town-" + std::to_string(seed) + ".city.json");
        std::ofstream(file, std::ios::binary) << scene;
        DeliveryRunSettings settings;
        settings.scene = file.string();
        settings.startLevel = 0;
        settings.maxMinutes = 10;
        // The stream is shared by all the rides of this test; clearing it leaves only the failing
        // seed's output in a failure message.
        out.str("");
        Begin(settings, seed);
        while (run->Step()) {
        }
        // Status 0 alone would not say how the level was won, so the tally is checked too: one
        // win, and no order that ran out of time.
        EXPECT_EQ(run->Finish(), 0) << "seed " << seed << "\n" << out.str();
        EXPECT_EQ(run->Tally().won, 1) << "seed " << seed;
        EXPECT_EQ(run->Tally().timedOut, 0) << "seed " << seed;
        EXPECT_EQ(LoggedErrors(), std::vector<std::string>{}) << "seed " << seed;
        // The run must be gone before the singletons are reset, and both before the next seed
        // begins, or state from one town would reach the next.
        run.reset();
        Tessel::SingletonRegistry::ResetAll();
    }
}

TEST(RideCommandLine, ATownThatCannotBePlayedIsRefusedWithItsMessageAndNoFile) {
    TempDir dir;
    fs::path town = dir / "town.tvt";
    std::string error;
    // The file itself can be written without trouble: a town with no special building is valid to
    // save, just not to ride.
    ASSERT_TRUE(WriteTownFile(town.string(), DrawnTown({"HRRH", "...."}), &error)) << error;
    const std::string message =
        "tarvo: town cannot be ridden: needs a special building beside a road reachable from the "
        "others\n";
    std::string data = " --data-dir " + Quoted(dir.Path());
    struct Case {
        std::string args, err;
    };
    // The same unplayable town comes in as a file, as a share code and by way of the export, and
    // must be refused in the same words. The last case fails earlier, when the code itself is
    // decoded, and so has another message.
    const Case cases[] = {
        {"delivery --headless --autopilot --town " + Quoted(town) + data, message},
        {"delivery --headless --autopilot --town-code " +
             EncodeShareCode(DrawnTown({"HRRH", "...."})) + data,
         message},
        {"town --headless --town " + Quoted(town) + " --export-city " + Quoted(dir / "out.json") +
             data,
         message},
        {"delivery --headless --autopilot --town-code TV1.garbage" + data,
         "tarvo: share code: a character that cannot be in a code, or a cut-off code\n"},
    };
    for (const Case& c : cases) {
        Outcome o = RunTarvo(c.args);
        EXPECT_EQ(o.status, 2) << c.args << "\n" << o.err;
        // The log's own lines come first; the refusal is the last line.
        std::string last = o.err.substr(o.err.rfind('\n', o.err.size() - 2) + 1);
        EXPECT_EQ(last, c.err) << c.args;
    }
    EXPECT_EQ(CityFiles(dir.Path()), std::vector<fs::path>{});
    // The export target needs its own check, as its name does not contain ".city.json" and the
    // search above passes it by.
    EXPECT_FALSE(fs::exists(dir / "out.json"));
}

TEST(RideCommandLine, AnExportedCityIsTheGeneratedSceneAndPlaysFromAnyFolder) {
    TempDir dir;
    fs::path town = dir / "town.tvt";
    std::string error;
    ASSERT_TRUE(WriteTownFile(town.string(), FixtureTown(), &error)) << error;
    // The test does not create this folder, so the export has to.
    fs::path out = dir / "elsewhere" / "city.json";
    Outcome exported = RunTarvo("town --headless --town " + Quoted(town) + " --export-city " +
                                Quoted(out) + " --data-dir " + Quoted(dir.Path()));
    ASSERT_EQ(exported.status, 0) << exported.err;
    // The exported file must equal, byte for byte, the scene generated here from the same town.
    EXPECT_EQ(ReadAll(out), GenerateCityScene(FixtureTown(), GameCity, &error));
    // The ride gets a new data directory and only the path of the scene, so it cannot lean on the
    // town file or on anything else the export left behind.
    Outcome played = RunTarvo("delivery --headless --autopilot --seed 2 --scene " + Quoted(out) +
                              " --data-dir " + Quoted(dir / "data"));
    EXPECT_EQ(played.status, 0) << played.out << played.err;
    EXPECT_NE(played.out.find("level 1 won after"), std::string::npos);
}

TEST(RideCommandLine, ARecordedRideNamesItsTownAndReplaysExactly) {
    TempDir dir;
    // The town lies in the folder that also serves as the data directory of the first ride; the
    // replays below use other folders.
    fs::path town = dir / "a" / "town.tvt";
    fs::create_directories(town.parent_path());
    std::string error;
    ASSERT_TRUE(WriteTownFile(town.string(), FixtureTown(), &error)) << error;
    fs::path recording = dir / "ride.replay";
    Outcome ride = RunTarvo("delivery --headless --autopilot --seed 5 --town " + Quoted(town) +
                            " --data-dir " + Quoted(dir / "a") + " --record " + Quoted(recording));
    ASSERT_EQ(ride.status, 0) << ride.err;
    // The city was kept beside the town, and the recording names the town by its code.
    EXPECT_TRUE(fs::exists(dir / "a" / "town.city.json"));
    std::string text = ReadAll(recording);
    // The leading newline makes the match begin at the start of a line. `at` is the position of
    // that newline, which the arithmetic below relies on.
    size_t at = text.find("\ntown TV1.");
    ASSERT_NE(at, std::string::npos) << text.substr(0, 300);
    // "\ntown " is six characters, so the code begins at at + 6 and runs up to the next newline.
    // With `at` 10 and that newline at 40, it is the 24 characters from 16 to 39.
    std::string named = text.substr(at + 6, text.find('\n', at + 1) - at - 6);
    std::string why;
    auto decoded = DecodeShareCode(named, &why);
    ASSERT_TRUE(decoded) << why;
    EXPECT_EQ(*decoded, FixtureTown());

    // In a data directory that never saw the town: the city is made again from the code.
    Outcome replay =
        RunTarvo("--replay " + Quoted(recording) + " --headless --data-dir " + Quoted(dir / "b"));
    // Status 0 says that the replay kept to the recording; the comparison of the game lines then
    // shows that the player would have seen the same ride.
    EXPECT_EQ(replay.status, 0) << replay.out << replay.err;
    EXPECT_EQ(GameLines(replay.out), GameLines(ride.out));

    // Another town under the same recording (one more house beside a road) parts from it.
    std::vector<std::string> rows = FixtureRows();
    rows[6][3] = 'H';
    TownData other = DrawnTown(rows);
    std::string edited = text;
    // Only the code is exchanged; the recorded input and everything else in the file stay as they
    // were. Any difference in the replay therefore comes from the town.
    edited.replace(at + 6, named.size(), EncodeShareCode(other));
    fs::path changed = dir / "changed.replay";
    std::ofstream(changed, std::ios::binary) << edited;
    Outcome parted =
        RunTarvo("--replay " + Quoted(changed) + " --headless --data-dir " + Quoted(dir / "c"));
    // Status 3 marks a replay that parted from its recording, apart from the 2 of a refused town.
    EXPECT_EQ(parted.status, 3) << parted.out << parted.err;
    EXPECT_NE(parted.out.find("replay: diverged at frame"), std::string::npos) << parted.out;
}

}  // namespace
