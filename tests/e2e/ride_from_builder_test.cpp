// Rides begun in the town builder: "Ride this town" asks, saves and rides, then the
// builder comes back; a town that cannot be ridden stays in the builder with the reason;
// Escape ends a ride begun there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "builder/town_file.h"
#include "core/tessel/singleton.h"
#include "tests/citygen/town_fixture.h"
#include "tests/e2e/delivery_run_fixture.h"

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the program could not be started or did not exit by itself, so no test
// that expects a real exit code can pass by accident.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Single quotes keep the shell from splitting or expanding the path. This holds as long as the
// path has no single quote of its own.
std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Standard output comes through the pipe, while standard error goes to a file in a temporary
// folder, so the two can be checked apart. The folder lives until the function returns, long
// enough to read the file back.
Outcome RunTarvo(const std::string& args) {
    Outcome o;
    TempDir errDir;
    std::string command = Quoted(TARVO_BINARY) + " " + args + " 2>" + Quoted(errDir / "err.txt");
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return o;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) o.out.append(buf, n);
    // pclose waits for the program to end, so the error file is complete when it is read below.
    // Its result is a wait status, from which the exit code has to be extracted.
    int raw = pclose(pipe);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errDir / "err.txt");
    o.err = {std::istreambuf_iterator<char>(in), {}};
    return o;
}

TEST(RideFromBuilder, TheButtonAsksSavesRidesAndComesBackOrShowsWhyNot) {
    struct Case {
        const char* what;
        std::vector<std::string> town;
        const char* script;
        bool rides;
        const char* logged;  // a line the log shows
    };
    // Two clicks are needed: the first brings up the question, the second answers it. The waits
    // between them let frames pass, so that the panel is there when its button is clicked.
    const char* yes =
        "wait 3\nclick /Canvas/RideButton\nwait 3\nclick "
        "/Canvas/RideQuestion/Panel/YesButton\nwait 3\n";
    const Case cases[] = {
        {"a rideable town", FixtureRows(), yes, true, "[info] town: riding the town"},
        {"no shop",
         {"HRRH", "...."},
         yes,
         false,
         "[warning] town cannot be ridden: needs a special building beside a road reachable from "
         "the others"},
        {"the question answered no", FixtureRows(),
         "wait 3\nclick /Canvas/RideButton\nwait 3\nclick "
         "/Canvas/RideQuestion/Panel/NoButton\nwait 3\n",
         false, nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string error;
        // A town of the builder's own 30 x 30 grid, drawn in its corner.
        std::vector<std::string> rows(30, std::string(30, '.'));
        // Each short row overwrites the start of a row of dots: "HRRH" becomes HRRH followed by 26
        // dots. A case may have at most 30 rows of at most 30 characters, or the grid would be
        // overrun or grow wider.
        for (size_t z = 0; z < c.town.size(); ++z) rows[z].replace(0, c.town[z].size(), c.town[z]);
        // The town is placed in the folder given as the data directory. The command line names no
        // town, so the builder has to find it there.
        ASSERT_TRUE(WriteTownFile((dir / "town.tvt").string(), DrawnTown(rows), &error)) << error;
        std::ofstream(dir / "script.txt") << c.script;
        Outcome o = RunTarvo("town --headless --seed 3 --input " + Quoted(dir / "script.txt") +
                             " --data-dir " + Quoted(dir.Path()));
        EXPECT_EQ(o.status, 0) << c.what << "\n" << o.err;
        bool rode = o.out.find("level 1 started") != std::string::npos;
        EXPECT_EQ(rode, c.rides) << c.what << "\n" << o.out;
        // The city file appears only when the ride goes ahead; neither a refusal nor the answer
        // "no" may leave one behind.
        EXPECT_EQ(fs::exists(dir / "town.city.json"), c.rides) << c.what;
        if (c.logged) {
            EXPECT_NE(o.err.find(c.logged), std::string::npos) << c.what << "\n" << o.err;
        }
        if (c.rides) {
            // The ride played its level and the builder came back after it.
            size_t won = o.out.find("level 1 won after");
            ASSERT_NE(won, std::string::npos) << o.out;
            // The search starts at the won line, so a "town: " line printed before the ride does
            // not count as the builder's return.
            EXPECT_NE(o.out.find("town: ", won), std::string::npos) << o.out;
        }
    }
}

TEST(RideFromBuilder, AReplayOfTheBuilderSessionDoesNotRideAgain) {
    // The town is drawn within the recorded session, then ridden.
    TempDir dir;
    std::ifstream drawing(TARVO_TEST_FIXTURES "/town/ride_town.txt");
    std::ofstream(dir / "script.txt")
        << std::string(std::istreambuf_iterator<char>(drawing), {})
        << "wait 3\nclick /Canvas/RideButton\nwait 3\nclick /Canvas/RideQuestion/Panel/YesButton\nwait 3\n";
    // Drawing, question and ride all happen in one recorded session, and the recording must still
    // hold only the builder's part.
    Outcome recorded = RunTarvo("town --headless --seed 3 --input " + Quoted(dir / "script.txt") + " --data-dir " +
                                Quoted(dir.Path()) + " --record " + Quoted(dir / "town.replay"));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_NE(recorded.out.find("level 1 started"), std::string::npos);
    // The replay gets a data directory where no town was ever saved, so all it has to work with is
    // the recorded input.
    Outcome replayed = RunTarvo("--replay " + Quoted(dir / "town.replay") + " --headless --data-dir " +
                                Quoted(dir / "other"));
    EXPECT_EQ(replayed.status, 0) << replayed.out << replayed.err;
    EXPECT_EQ(replayed.out.find("level 1 started"), std::string::npos) << replayed.out;
}

using RideRun = E2E::GameRun;

TEST_F(RideRun, EscapeEndsARideBegunInTheBuilderAndPausesAnyOther) {
    // The waits before Escape add up to 10 + 10 + 30 = 50 frames, and the clicks take a few more.
    // The 300 after it tell the two outcomes apart: a ride that ends stops well under 80 frames,
    // one that pauses runs past 300.
    std::ofstream(dir / "script.txt")
        << "wait 10\nclick /Canvas/SplashPanel/StartButton\nwait 10\n"
           "click /Canvas/Intro1Panel(Clone)/Button\nwait 30\nkey escape\nwait 300\n";
    for (bool fromBuilder : {true, false}) {
        DeliveryRunSettings settings;
        settings.script = (dir / "script.txt").string();
        settings.backToBuilder = fromBuilder;
        settings.startLevel = 0;
        Begin(settings);
        int frames = 0;
        while (run->Step()) ++frames;
        run->Finish();
        // Escape came after about 55 frames; a run that only paused plays the script out.
        if (fromBuilder) {
            EXPECT_LT(frames, 80);
        } else {
            EXPECT_GT(frames, 300);
        }
        // Ending by Escape must not be reported as a closed window, and neither must running out
        // of script.
        EXPECT_FALSE(run->WindowClosed());
        // The run is destroyed before the singletons are reset, so that nothing in it outlives
        // them, and the next pass starts from fresh ones.
        run.reset();
        Tessel::SingletonRegistry::ResetAll();
    }
}

}  // namespace
