// Town scripts through the program: the first command runs once the scene has started, a
// building placed while a road drawing is still open is kept, an undo or redo with nothing
// to do records no step, and the run's exit statuses follow the delivery game's table.
#include "builder/share_code.h"
#include "tests/e2e/town_run_fixture.h"

namespace {

using namespace TownRunning;

std::string Row(const nlohmann::json& town, int z, size_t width = 8) {
    return town["cells"][size_t(z)].get<std::string>().substr(0, width);
}

TEST(TownScript, FirstCommandRunsAfterTheSceneHasStarted) {
    // A 30 x 30 town with one road, as a code to paste.
    TownData pasted = TownData::Empty(30, 30);
    pasted.cells[0] = CellType::Road;
    pasted.roads = {Point(0, 0)};
    pasted.structures = {{0, 0, CellType::Road, "deadEnd", 0}};
    struct Case {
        std::string script;
        size_t roads, structures;
        const char* logged;  // a line the run must log, or nothing
    };
    const Case cases[] = {
        // The builder starts in no mode, so a house press right after the mode must not
        // land as a road; it is refused, with no road beside it.
        {"mode house\npress 5 5\nrelease\n", 0, 0, "Must be placed near a road"},
        {"mode road\npress 1 1\ndrag 3 1\nrelease\n", 3, 3, nullptr},
        {"copy-code\n", 0, 0, "Code copied"},
        {"paste-code " + EncodeShareCode(pasted) + "\n", 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TownRun run = Town(dir, c.script);
        EXPECT_EQ(run.status, 0) << c.script << run.err;
        EXPECT_EQ(run.town["roads"].size(), c.roads) << c.script;
        EXPECT_EQ(run.town["structures"].size(), c.structures) << c.script;
        if (c.logged) {
            EXPECT_NE(ReadFile(dir / "data" / "tarvo.log").find(c.logged), std::string::npos)
                << c.script;
        }
    }
}

TEST(TownScript, HousePlacedWhileADrawingIsOpenIsKept) {
    TempDir dir;
    // The road's release lands on the house button (ignored there), so the drawing stays
    // open; the second click chooses the house mode and a house goes beside the drawing.
    TownRun run = Town(dir,
                       "mode road\npress 1 1\ndrag 4 1\nmode house\nmode house\n"
                       "press 2 2\nrelease\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Row(run.town, 1), ".RRRR...");  // the open drawing, shown
    EXPECT_EQ(Row(run.town, 2), "..S.....");
    ASSERT_EQ(run.Changes(), (std::vector<std::string>{"start", "commit"}));
    EXPECT_EQ(run.steps[1]["saved"], true);
    // The kept town has the house and not the road that was never released.
    TownRun next = Town(dir, "wait 1\n");
    EXPECT_EQ(Row(next.town, 1), "........");
    EXPECT_EQ(Row(next.town, 2), "..S.....");
}

TEST(TownScript, UndoOrRedoWithNothingToDoRecordsNoStep) {
    struct Case {
        std::string script;
        std::vector<std::string> changes;
    };
    // Each opens a drawing beside the committed road at (11, 5), which turns the road
    // towards it, moves the held pointer off the grid and presses the key while the drawing
    // is open.
    const Case cases[] = {
        {"mode road\ndrag 11 5\nrelease\ndrag 11 4\ndrag 8 -3\nkey ctrl+y\nrelease\n",
         {"start", "commit"}},
        {"mode road\ndrag 11 5\nrelease\ndrag 11 4\ndrag 8 -3\nkey ctrl+y\nkey ctrl+shift+z\n"
         "release\n",
         {"start", "commit"}},
        // With a step to undo the drawing goes and the step is undone.
        {"mode road\ndrag 11 5\nrelease\ndrag 11 4\ndrag 8 -3\nkey ctrl+z\nrelease\n",
         {"start", "commit", "undo"}},
        {"mode road\ndrag 11 4\ndrag 8 -3\nkey ctrl+z\nrelease\n", {"start"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TownRun run = Town(dir, c.script);
        ASSERT_EQ(run.status, 0) << c.script << run.err;
        EXPECT_EQ(run.Changes(), c.changes) << c.script;
        // The drawing is gone and the road it had joined shows its committed shape.
        EXPECT_EQ(run.town["cells"][4].get<std::string>().find('R'), std::string::npos) << c.script;
        if (c.changes.size() == 2) {
            ASSERT_EQ(run.town["structures"].size(), 1u) << c.script;
            EXPECT_EQ(run.town["structures"][0], run.steps[1]["town"]["structures"][0]) << c.script;
            EXPECT_EQ(run.town["structures"][0]["turn"], 0) << c.script;
        }
    }
}

TEST(TownScript, ExitStatusesFollowTheDeliveryGamesTable) {
    TempDir dir;
    std::string code = EncodeShareCode(TownData::Empty(30, 30));
    std::ofstream(dir / "damaged.tvt") << "tarvo town 1\nTV1.nope\n";
    std::ofstream(dir / "empty.json") << "{\"nodes\": []}\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;  // on stderr
    };
    const Case cases[] = {
        {{"--import-code", code}, 0, ""},
        {{"--import-code", code.substr(0, code.size() - 2)}, 2, "share code: "},
        {{"--import-code", EncodeShareCode(TownData::Empty(20, 12))}, 2, "does not fit"},
        {{"--grid", "9"}, 2, "tarvo: --grid: '9' is out of range (10 to 256)"},
        {{"--input", Script(dir, "jump 3\n", "bad.txt")}, 2, "bad.txt:1"},
        {{"--input", Script(dir, "mode road\npress 0 -400\n", "off.txt")}, 2, ""},
        {{"--town", (dir / "damaged.tvt").string(), "--export-code"}, 2, "damaged.tvt: "},
        {{"--scene", (dir / "empty.json").string()}, 2, "no placement manager"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"town", "--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome run = Tarvo(dir, args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args.back() << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

}  // namespace
