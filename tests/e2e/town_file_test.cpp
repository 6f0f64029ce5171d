// The kept town file through the program: a non-square town loads on the next start, a link
// stays a link with its target updated, a path that is no regular file is refused and left
// exactly as it was, and a run whose saves fail exits 4 and says its steps were not saved.
#include "builder/town_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "builder/share_code.h"
#include "tests/e2e/town_run_fixture.h"

namespace {

using namespace TownRunning;

TEST(TownFile, NonSquareTownLoadsOnTheNextStart) {
    TempDir dir;
    // 20 x 12 with a road along the far edge and a house below its end.
    TownData town = TownData::Empty(20, 12);
    for (int x = 15; x < 20; ++x) {
        town.cells[size_t(11 * 20 + x)] = CellType::Road;
        town.roads.push_back(Point(x, 11));
    }
    town.cells[size_t(10 * 20 + 19)] = CellType::Structure;
    town.structures.push_back({19, 10, CellType::Structure, "house_cottage", 0});
    const char* tiles[] = {"deadEnd", "roadStraight", "roadStraight", "roadStraight", "deadEnd"};
    for (int x = 15; x < 20; ++x)
        town.structures.push_back({x, 11, CellType::Road, tiles[x - 15], x == 19 ? 180 : 0});
    ASSERT_EQ(ValidateTown(town), "");
    std::string error;
    ASSERT_TRUE(WriteTownFile((dir / "data" / "town.tvt").string(), town, &error)) << error;

    TownRun run = Town(dir, "wait 1\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.town["width"], 20);
    EXPECT_EQ(run.town["height"], 12);
    EXPECT_EQ(run.town["cells"][11], std::string(15, '.') + "RRRRR");
    EXPECT_EQ(run.town["cells"][10], std::string(19, '.') + "S");
    EXPECT_FALSE(fs::exists(dir / "data" / "town.tvt.damaged-1"));
}

TEST(TownFile, LinkedTownStaysALinkAndItsTargetIsUpdated) {
    TempDir dir;
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "synced");
    fs::create_symlink("../synced/town.tvt", dir / "data" / "town.tvt");
    // The first save creates the linked file; later ones replace it, through the link.
    for (const char* script :
         {"mode road\npress 1 1\ndrag 4 1\nrelease\n", "mode house\npress 2 2\nrelease\n"}) {
        TownRun run = Town(dir, script);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(dir / "data" / "town.tvt")));
        TownFileRead read = ReadTownFile((dir / "synced" / "town.tvt").string());
        ASSERT_EQ(read.status, TownFileRead::Status::Loaded) << read.error;
        EXPECT_EQ(read.town.roads.size(), run.town["roads"].size());
    }
    TownRun last = Town(dir, "wait 1\n");
    EXPECT_EQ(last.town["cells"][1].get<std::string>().substr(0, 6), ".RRRR.");
    EXPECT_EQ(last.town["cells"][2].get<std::string>().substr(0, 6), "..S...");
    EXPECT_FALSE(fs::exists(dir / "synced" / "town.tvt.tmp"));
    EXPECT_FALSE(fs::exists(dir / "data" / "town.tvt.tmp"));

    // A damaged town behind the link: the file it leads to is moved aside, the link stays,
    // and the next step is saved through it again.
    std::ofstream(dir / "synced" / "town.tvt", std::ios::binary) << "tarvo town 1\nTV1.bad\n";
    TownRun fresh = Town(dir, "mode road\npress 1 1\ndrag 3 1\nrelease\n");
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(ReadFile(dir / "synced" / "town.tvt.damaged-1"), "tarvo town 1\nTV1.bad\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "data" / "town.tvt")));
    EXPECT_EQ(ReadTownFile((dir / "data" / "town.tvt").string()).status,
              TownFileRead::Status::Loaded);
}

TEST(TownFile, PathThatIsNoRegularFileIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::path node = dir / "town.tvt";
        c.make(node);
        auto before = fs::symlink_status(node).type();
        for (std::vector<std::string> args :
             {std::vector<std::string>{"town", "--headless", "--town", node.string(), "--input",
                                       Script(dir, "mode road\npress 1 1\ndrag 3 1\nrelease\n")},
              std::vector<std::string>{"town", "--headless", "--town", node.string(),
                                       "--export-code"}}) {
            Outcome run = Tarvo(dir, args);
            EXPECT_EQ(run.status, 2) << c.what << ": " << run.err;
            EXPECT_NE(run.err.find("town: " + node.string() + ": not a regular file"),
                      std::string::npos)
                << c.what << ": " << run.err;
            EXPECT_EQ(fs::symlink_status(node).type(), before) << c.what;
            EXPECT_FALSE(fs::exists(fs::symlink_status(node.string() + ".damaged-1"))) << c.what;
            EXPECT_FALSE(fs::exists(fs::symlink_status(node.string() + ".tmp"))) << c.what;
        }
    }
}

TEST(TownFile, RunWhoseSavesFailExitsFourAndItsStepsSayNotSaved) {
    TempDir dir;
    const std::string script = "mode road\npress 1 1\ndrag 4 1\nrelease\n";
    TownRun kept = Town(dir, script);
    ASSERT_EQ(kept.status, 0) << kept.err;
    ASSERT_EQ(kept.Changes(), (std::vector<std::string>{"start", "commit"}));
    for (const auto& step : kept.steps) EXPECT_EQ(step["saved"], true) << step.dump();

    // A town path under a plain file can never be written.
    std::ofstream(dir / "plain") << "x";
    TownRun lost = Town(dir, script, {"--town", (dir / "plain" / "town.tvt").string()});
    EXPECT_EQ(lost.status, 4) << lost.err;
    EXPECT_NE(lost.err.find("the town could not be saved: town: "), std::string::npos) << lost.err;
    ASSERT_EQ(lost.Changes(), (std::vector<std::string>{"start", "commit"}));
    EXPECT_EQ(lost.steps[1]["saved"], false);
    EXPECT_EQ(lost.town["roads"].size(), 4u);
}

}  // namespace
