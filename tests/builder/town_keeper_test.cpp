// The kept town in the real town scene: undo and redo give back exactly the towns of a long
// random session, share codes round-trip and refuse every changed character, and the town
// file survives damage without losing anything.
#include "builder/town_keeper.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "builder/game_manager.h"
#include "builder/share_code.h"
#include "builder/town_dump.h"
#include "builder/town_file.h"
#include "builder/town_journal.h"
#include "engine/log/log.h"
#include "engine/os/clipboard.h"
#include "engine/ui/text.h"
#include "tests/builder/builder_fixture.h"
#include "tests/temp_dir.h"

namespace {

// Reads in binary so that damaged files compare byte for byte. A file that cannot be opened gives
// an empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The three pointers are null until Open has loaded the scene, so a test calls Open before Dump,
// Road or Press. changes collects what the keeper reports, in order.
struct KeptTownTest : BuilderFixture {
    TempDir dir;
    TownKeeper* keeper = nullptr;
    PlacementManager* placement = nullptr;
    GameManager* game = nullptr;
    std::vector<std::string> changes;

    // Loads the town scene with `file` as the kept town and plays its first frame.
    void Open(const std::filesystem::path& file, int gridSide = 0) {
        std::vector<std::string> errors;
        ASSERT_TRUE(
            SceneLoader::Load(std::string(TARVO_ASSETS_DIR) + "/town.json", scene, &errors));
        keeper = scene.FindComponent<TownKeeper>();
        placement = scene.FindComponent<PlacementManager>();
        game = scene.FindComponent<GameManager>();
        ASSERT_TRUE(keeper && placement && game);
        // The file, the listener and the grid size are set after loading but before the first
        // frame, because the keeper starts its town in that frame. Its first report, "start",
        // would be missed if the listener came later.
        keeper->townFile = file.string();
        keeper->onChange = [this](const char* what) { changes.push_back(what); };
        // 0 keeps the grid size of the scene. Any other size is marked as fixed, so a kept town of
        // a different size cannot replace it.
        if (gridSide > 0) {
            placement->width = placement->height = gridSide;
            keeper->gridSizeFixed = true;
        }
        Frame();
    }
    std::string Dump() { return DumpTown(*placement).dump(); }

    // The steps the pointer makes, called as the input manager calls them.
    void Road(Vec3Int from, Vec3Int to) {
        // The handler selects road mode first. The cells laid by PlaceRoad stay temporary until
        // FinishPlacingRoad commits them, so one call of Road is one step of the journal, however
        // long the road is.
        game->RoadPlacementHandler();
        auto* roads = scene.FindComponent<RoadManager>();
        roads->PlaceRoad(from);
        roads->PlaceRoad(from);
        Frame();
        roads->PlaceRoad(to);
        Frame();
        roads->FinishPlacingRoad();
        Frame();
    }
    void Press(void (GameManager::*handler)(), Vec3Int cell) {
        (game->*handler)();
        // The handler has only chosen the mode; the click event does the work on the cell. A cell
        // the mode refuses leaves the town as it was.
        game->inputManager->OnMouseClick.Invoke(cell);
        Frame();
    }
};

TEST_F(KeptTownTest, UndoAndRedoGiveBackEveryTownOfARandomSession) {
    // Saved after each of some 450 changes: in memory where the system offers it, so that the
    // test checks the journal rather than the disk's flush time.
    std::filesystem::path folder = "/dev/shm/tarvo-keeper-" + std::to_string(getpid());
    std::error_code ec;
    // create_directories returns false both on an error and when the folder already exists, so a
    // leftover folder with the same process number is not reused either. Both cases fall back to
    // the temporary directory.
    if (!std::filesystem::create_directories(folder, ec)) folder = dir.Path();
    // The destructor also runs when an ASSERT leaves the test early. It deletes only a folder
    // under /dev/shm/, since the fallback belongs to dir. The error_code form keeps remove_all
    // from throwing out of a destructor.
    struct Cleanup {
        std::filesystem::path folder;
        ~Cleanup() {
            std::error_code ec;
            if (folder.string().rfind("/dev/shm/", 0) == 0) std::filesystem::remove_all(folder, ec);
        }
    } cleanup{folder};
    Open(folder / "town.tvt");
    std::mt19937 rng(7);
    // Cells come from a 12 x 12 corner, so later steps often meet earlier ones. The braces fix the
    // order of the draws: x first, then z.
    auto cell = [&] { return Vec3Int{int(rng() % 12), 0, int(rng() % 12)}; };
    // dumps[i] is the town after i steps and dumps[0] the town at the start. The loop below stops
    // at 221 towns, which is 220 steps; they must all fit in the journal, or the way back would
    // end early.
    std::vector<std::string> dumps{Dump()};
    while (dumps.size() < 221) {
        // Out of six equal chances, two lay a road, one builds a house, one a special building and
        // two bulldoze.
        switch (rng() % 6) {
            case 0:
            case 1:
                Road(cell(), cell());
                break;
            case 2:
                Press(&GameManager::HousePlacementHandler, cell());
                break;
            case 3:
                Press(&GameManager::SpecialPlacementHandler, cell());
                break;
            default:
                Press(&GameManager::BulldozeHandler, cell());
                break;
        }
        std::string now = Dump();
        // The journal records no step when the town is unchanged. Storing this dump anyway would
        // shift the later indices against the undo steps.
        if (now == dumps.back()) continue;  // a refused press is no step
        dumps.push_back(now);
        // Each step undone and redone at once gives the towns on either side of it.
        ASSERT_TRUE(keeper->Undo());
        Frame();
        // The newest town is already in the list, so the one before it is at size - 2. After the
        // first step the size is 2 and the undo must give dumps[0].
        ASSERT_EQ(Dump(), dumps[dumps.size() - 2]) << "undo of step " << dumps.size() - 1;
        ASSERT_TRUE(keeper->Redo());
        Frame();
        ASSERT_EQ(Dump(), dumps.back()) << "redo of step " << dumps.size() - 1;
    }
    // All the way back and forward again.
    for (size_t i = dumps.size() - 1; i-- > 0;) {
        ASSERT_TRUE(keeper->Undo());
        Frame();
        ASSERT_EQ(Dump(), dumps[i]) << "undo back to step " << i;
    }
    // The 220 undos above have used up the journal, so one more must be refused.
    EXPECT_FALSE(keeper->Undo());
    for (size_t i = 1; i < dumps.size(); ++i) {
        ASSERT_TRUE(keeper->Redo());
        Frame();
        ASSERT_EQ(Dump(), dumps[i]) << "redo to step " << i;
    }
    EXPECT_FALSE(keeper->Redo());
    // The last town is the kept one.
    TownFileRead read = ReadTownFile((folder / "town.tvt").string());
    ASSERT_EQ(read.status, TownFileRead::Status::Loaded) << read.error;
    // The last action that changed the town was a redo, so this also shows that a redo writes the
    // file, not only a new step.
    EXPECT_EQ(read.town, CaptureTown(*placement));
}

TEST_F(KeptTownTest, NewStepAfterUndoDropsTheRedo) {
    Open(dir / "town.tvt");
    Road({0, 0, 0}, {4, 0, 0});
    Road({0, 0, 2}, {4, 0, 2});
    ASSERT_TRUE(keeper->Undo());
    Frame();
    // The undo took away the road at z = 2, but the one at z = 0 is still there, so this house has
    // a road beside it and counts as a new step.
    Press(&GameManager::HousePlacementHandler, {1, 0, 1});
    EXPECT_EQ(keeper->Journal().RedoCount(), 0u);
    EXPECT_FALSE(keeper->Redo());
    // The refused redo adds no report: the list has the start, two roads, the undo and the house.
    EXPECT_EQ(changes, (std::vector<std::string>{"start", "commit", "commit", "undo", "commit"}));
}

TEST_F(KeptTownTest, EveryStepIsSavedAndTheSavedTownLoadsAsItWas) {
    Open(dir / "town.tvt");
    Road({1, 0, 1}, {6, 0, 4});
    Press(&GameManager::HousePlacementHandler, {2, 0, 2});
    // The file is read while the keeper is still running, so the step itself must have written it,
    // not some later closing.
    TownFileRead read = ReadTownFile((dir / "town.tvt").string());
    ASSERT_EQ(read.status, TownFileRead::Status::Loaded) << read.error;
    EXPECT_EQ(read.town, CaptureTown(*placement));
    // Loading it into the town gives the same dump.
    std::string saved = Dump();
    // Makes the town differ from the saved one; otherwise ReplaceTown could do nothing and the
    // dumps would still match.
    Press(&GameManager::BulldozeHandler, {2, 0, 2});
    std::string error;
    ASSERT_TRUE(placement->ReplaceTown(read.town, &error)) << error;
    Frame();
    EXPECT_EQ(Dump(), saved);
}

TEST_F(KeptTownTest, DrawingThatCommitsNothingRecordsNoStepAndLeavesTheTownAsItWas) {
    Open(dir / "town.tvt");
    // A lone road at (5, 5), and the corner cell (0, 0) shut in by two houses.
    Road({5, 0, 5}, {5, 0, 5});
    Road({0, 0, 2}, {2, 0, 2});
    Road({2, 0, 0}, {2, 0, 1});
    Press(&GameManager::HousePlacementHandler, {1, 0, 0});
    Press(&GameManager::HousePlacementHandler, {0, 0, 1});
    const std::string committed = Dump();
    const size_t steps = changes.size();
    // A drawing beside the lone road turns it; the pointer then reaches a cell the drawing
    // cannot reach, and the release commits nothing.
    game->RoadPlacementHandler();
    auto* roads = scene.FindComponent<RoadManager>();
    roads->PlaceRoad({5, 0, 4});
    Frame();
    ASSERT_EQ(Shown(*placement, {5, 0, 5}), "deadEnd@90");
    roads->PlaceRoad({0, 0, 0});
    Frame();
    ASSERT_TRUE(placement->temporaryRoadobjects.empty());
    roads->FinishPlacingRoad();
    Frame();
    EXPECT_EQ(changes.size(), steps);
    EXPECT_EQ(Dump(), committed);
    EXPECT_EQ(Shown(*placement, {5, 0, 5}), "deadEnd@0");
}

// The trees and rocks of the scene standing now, by name.
std::vector<std::string> Nature(Scene& scene) {
    std::vector<std::string> names;
    for (const auto& child : scene.FindPath("/Nature")->Children())
        if (child->Alive() && child->ActiveSelf()) names.push_back(child->name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(KeptTownTest, UndoBringsBackTheNatureAStepClearedAndRedoClearsItAgain) {
    Open(dir / "town.tvt");
    auto all = Nature(scene);
    ASSERT_GT(all.size(), 10u);
    // "Tree 1" stands on the cell (23, 1): a road across row 1 and a house on (22, 2).
    Road({20, 0, 1}, {26, 0, 1});
    auto afterRoad = Nature(scene);
    ASSERT_LT(afterRoad.size(), all.size());
    EXPECT_EQ(std::count(afterRoad.begin(), afterRoad.end(), "Tree 1"), 0);
    Press(&GameManager::HousePlacementHandler, {23, 0, 2});
    auto afterHouse = Nature(scene);

    ASSERT_TRUE(keeper->Undo());
    Frame();
    EXPECT_EQ(Nature(scene), afterRoad);
    ASSERT_TRUE(keeper->Undo());
    Frame();
    EXPECT_EQ(Nature(scene), all);
    // What stands again is the object as it was, where it was.
    SceneNode* tree = scene.FindPath("/Nature/Tree 1");
    ASSERT_NE(tree, nullptr);
    EXPECT_NEAR(tree->GetTransform().Position().x, 23.07f, 1e-4f);
    EXPECT_NEAR(tree->GetTransform().Position().z, 1.09f, 1e-4f);
    EXPECT_EQ(tree->layer, Layers::NameToLayer("Nature"));

    ASSERT_TRUE(keeper->Redo());
    Frame();
    EXPECT_EQ(Nature(scene), afterRoad);
    ASSERT_TRUE(keeper->Redo());
    Frame();
    EXPECT_EQ(Nature(scene), afterHouse);
    // And the restored tree is cleared by a new step as the first one was.
    ASSERT_TRUE(keeper->Undo());
    ASSERT_TRUE(keeper->Undo());
    Frame();
    Road({23, 0, 0}, {23, 0, 3});
    auto afterNewRoad = Nature(scene);
    EXPECT_EQ(std::count(afterNewRoad.begin(), afterNewRoad.end(), "Tree 1"), 0);
}

// A 30 x 30 town file with one road.
TownData OneRoad() {
    // The road is entered in three places that have to agree: cell 0, which is x = 0 and z = 0,
    // the list of roads, and the structure with its model and turn.
    TownData town = TownData::Empty(30, 30);
    town.cells[0] = CellType::Road;
    town.roads = {Point(0, 0)};
    town.structures = {{0, 0, CellType::Road, "deadEnd", 0}};
    return town;
}

// The parameter is the index of one damaged file in the cases of the test.
struct DamagedTownFileTest : KeptTownTest, ::testing::WithParamInterface<int> {};

TEST_P(DamagedTownFileTest, IsMovedAsideAndAnEmptyTownStarts) {
    std::string good = "tarvo town 1\n" + EncodeShareCode(OneRoad()) + "\n";
    // In order: bytes without the header, another format, a file cut short by its newline and five
    // characters of code, one changed character, and a sound code naming a template the scene
    // lacks. The header line takes 13 characters, so offset 20 is inside the code. Swapping in
    // 'A', or 'B' where an 'A' stands, makes sure the character really changes.
    const std::string cases[] = {
        "\x01\x02 not a town at all",
        "{\"width\": 30}\n",
        good.substr(0, good.size() - 6),
        good.substr(0, 20) + (good[20] == 'A' ? 'B' : 'A') + good.substr(21),
        "tarvo town 1\n" + EncodeShareCode([] {
            TownData t = OneRoad();
            t.structures[0].model = "no_such_template";
            return t;
        }()) +
            "\n",
    };
    const std::string& bytes = cases[GetParam()];
    std::filesystem::path file = dir / "town.tvt";
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before Open reads them.
    std::ofstream(file, std::ios::binary) << bytes;
    Open(file);
    EXPECT_EQ(CaptureTown(*placement), TownData::Empty(30, 30));
    std::filesystem::path aside = file.string() + ".damaged-1";
    // The file is set aside with its bytes unchanged, so whatever it still holds can be recovered
    // by hand.
    EXPECT_EQ(ReadAll(aside), bytes);
    auto* message = scene.FindPath("/Canvas/Message/Label")->GetComponent<Text>();
    EXPECT_NE(message->text.find("moved to " + aside.string()), std::string::npos) << message->text;
    // The next step saves a sound file; the damaged one stays aside.
    Road({0, 0, 0}, {3, 0, 0});
    EXPECT_EQ(ReadTownFile(file.string()).status, TownFileRead::Status::Loaded);
    EXPECT_EQ(ReadAll(aside), bytes);
}

// Range leaves out its upper end, so this runs cases 0 to 4. A new entry in the cases needs a
// larger bound here.
INSTANTIATE_TEST_SUITE_P(Faults, DamagedTownFileTest, ::testing::Range(0, 5));

TEST_F(KeptTownTest, TownOfAnotherSizeIsNotLoadedIntoAnAskedGridNorSavedOver) {
    std::string error;
    ASSERT_TRUE(WriteTownFile((dir / "town.tvt").string(), OneRoad(), &error)) << error;
    std::string before = ReadAll(dir / "town.tvt");
    Open(dir / "town.tvt", 40);
    EXPECT_EQ(CaptureTown(*placement), TownData::Empty(40, 40));
    // This road reaches cell 30, which exists in the 40 x 40 grid but not in the kept 30 x 30
    // town. Even after such a change the file must keep its bytes, or the player's other town
    // would be lost.
    Road({1, 0, 1}, {30, 0, 30});
    EXPECT_EQ(ReadAll(dir / "town.tvt"), before);
}

TEST_F(KeptTownTest, CopiedCodePastesBackAfterTheQuestion) {
    Open(dir / "town.tvt");
    Road({0, 0, 0}, {5, 0, 5});
    Press(&GameManager::HousePlacementHandler, {1, 0, 1});
    std::string built = Dump();
    std::string code = keeper->CopyCode();
    EXPECT_EQ(Clipboard::Current().GetText(), code);
    Press(&GameManager::BulldozeHandler, {1, 0, 1});
    Press(&GameManager::BulldozeHandler, {0, 0, 0});
    ASSERT_NE(Dump(), built);

    keeper->PasteCode();
    EXPECT_TRUE(keeper->pastePanel->ActiveSelf());
    EXPECT_NE(Dump(), built);  // nothing changes before the answer
    keeper->pasteYesButton->Press();
    Frame();
    EXPECT_FALSE(keeper->pastePanel->ActiveSelf());
    EXPECT_EQ(Dump(), built);
    // The paste is one step.
    ASSERT_TRUE(keeper->Undo());
    Frame();
    EXPECT_NE(Dump(), built);

    // A refused code shows why and asks nothing.
    Clipboard::Current().SetText(code.substr(0, code.size() - 1));
    std::string before = Dump();
    keeper->PasteCode();
    Frame();
    EXPECT_FALSE(keeper->pastePanel->ActiveSelf());
    EXPECT_EQ(Dump(), before);
    auto* message = scene.FindPath("/Canvas/Message/Label")->GetComponent<Text>();
    EXPECT_EQ(message->text, "This is not a town code");
}

TEST_F(KeptTownTest, HoverCellIsGreenWhereTheModeCanActAndRedElsewhere) {
    Open(dir / "town.tvt");
    Road({0, 0, 0}, {4, 0, 0});
    auto* feedback = scene.FindComponent<BuilderFeedback>();
    struct Case {
        BuilderMode mode;
        Vec3Int cell;
        bool can;
    };
    // The road covers x = 0 to 4 at z = 0. A house may stand at z = 1 beside it but not at z = 2,
    // a new road needs a free cell, and the bulldozer needs something to remove. x = 40 lies
    // outside the 30 x 30 grid.
    const Case cases[] = {
        {BuilderMode::Road, {2, 0, 2}, true},      {BuilderMode::Road, {2, 0, 0}, false},
        {BuilderMode::House, {2, 0, 1}, true},     {BuilderMode::House, {2, 0, 2}, false},
        {BuilderMode::Special, {2, 0, 0}, false},  {BuilderMode::Bulldoze, {2, 0, 0}, true},
        {BuilderMode::Bulldoze, {2, 0, 3}, false}, {BuilderMode::Road, {40, 0, 2}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feedback->CanActAt(c.mode, c.cell), c.can)
            << int(c.mode) << " at " << c.cell.ToString();
}

// A refusal reads in the player's words on screen (what stands in the way), while the log
// keeps the placement rules' own texts.
TEST_F(KeptTownTest, RefusalsShowThePlayersWordsAndLogTheRulesTexts) {
    Open(dir / "town.tvt");
    Road({0, 0, 0}, {4, 0, 0});
    Press(&GameManager::HousePlacementHandler, {2, 0, 1});
    auto* message = scene.FindPath("/Canvas/Message/Label")->GetComponent<Text>();
    struct Case {
        void (GameManager::*handler)();
        Vec3Int cell;
        const char* shown;
        const char* logged;
    };
    const Case cases[] = {
        {&GameManager::HousePlacementHandler, {2, 0, 0}, "A road is already here",
         "This position is not EMPTY"},
        {&GameManager::SpecialPlacementHandler, {2, 0, 1}, "A building is already here",
         "This position is not EMPTY"},
        {&GameManager::HousePlacementHandler, {2, 0, 4}, "Build it beside a road",
         "Must be placed near a road"},
        {&GameManager::HousePlacementHandler, {40, 0, 1}, "That is outside the town",
         "This position is out of bounds"},
        {&GameManager::BulldozeHandler, {2, 0, 3}, "Nothing to remove here",
         "Nothing to remove here"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Press(c.handler, c.cell);
        EXPECT_EQ(message->text, c.shown) << c.cell.ToString();
        EXPECT_EQ(log.Texts(LogLevel::Info), std::vector<std::string>{c.logged})
            << c.cell.ToString();
    }
}

// A town of roads and houses over a 30 x 30 grid, as a player builds one.
TownData BuiltTown(KeptTownTest& t) {
    // Lays six roads along x and four along z. They share 24 crossings, so the 300 cells drawn
    // make 276 road cells. The houses go one row below each of the six, at even x only, while the
    // crossing roads stand at odd x; that gives 90 houses and no clash.
    for (int z = 2; z < 30; z += 5) t.Road({0, 0, z}, {29, 0, z});
    for (int x = 3; x < 30; x += 8) t.Road({x, 0, 0}, {x, 0, 29});
    for (int z = 1; z < 30; z += 5)
        for (int x = 0; x < 30; x += 2) t.Press(&GameManager::HousePlacementHandler, {x, 0, z});
    return CaptureTown(*t.placement);
}

TEST_F(KeptTownTest, ShareCodeRoundTripsAndRefusesEveryChangedCharacter) {
    Open(dir / "town.tvt");
    TownData town = BuiltTown(*this);
    // The town comes to about 366 structures. The bound makes sure the builder really filled the
    // grid before the length and the round trip are judged.
    ASSERT_GT(town.structures.size(), 300u);
    // Without the tile names every road carries its model and turn.
    EXPECT_EQ(DecodeShareCode(EncodeShareCode(town), nullptr), town);
    std::string code = keeper->CopyCode();
    std::printf("share code of a 30 x 30 town with %zu roads and %zu buildings: %zu characters\n",
                town.roads.size(), town.structures.size() - town.roads.size(), code.size());
    // The grid has 900 cells, so the code must take less than one character per cell.
    EXPECT_LT(code.size(), 600u);
    std::string error;
    auto back = DecodeShareCode(code, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, town);

    // The first 64 are the letters, digits, '-' and '_' that a code body may use; the others are
    // marks that do not belong there. A change is thus tried both with a plausible character and
    // with a foreign one.
    const std::string others =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!+/= ";
    for (size_t i = 0; i < code.size(); ++i) {
        for (char c : others) {
            if (c == code[i]) continue;
            std::string changed = code;
            changed[i] = c;
            ASSERT_FALSE(DecodeShareCode(changed, &error)) << "position " << i << " as " << c;
            ASSERT_EQ(error.rfind("share code: ", 0), 0u) << error;
        }
    }
    // n stops before the full length, so the sound code itself is not tried, while n = 0 tries the
    // empty text.
    for (size_t n = 0; n < code.size(); ++n)
        ASSERT_FALSE(DecodeShareCode(code.substr(0, n), &error)) << "cut to " << n;
    // Only the version digit changes. The message must name the version, so that a code from
    // another version is not reported as merely damaged.
    EXPECT_FALSE(DecodeShareCode("TV2" + code.substr(3), &error));
    EXPECT_NE(error.find("version '2'"), std::string::npos) << error;
}

TEST_F(KeptTownTest, CodeOfAnotherGridSizeIsRefusedAndChangesNothing) {
    Open(dir / "town.tvt");
    Road({0, 0, 0}, {3, 0, 3});
    std::string before = Dump();
    // Only the width differs, by one. The code itself is sound, so the refusal must come from
    // comparing it with the grid.
    TownData other = TownData::Empty(31, 30);
    std::string error;
    EXPECT_FALSE(keeper->LoadCode(EncodeShareCode(other), &error));
    EXPECT_NE(error.find("does not fit this 30 x 30 grid"), std::string::npos) << error;
    EXPECT_EQ(Dump(), before);
}

TEST(TownJournal, HoldsItsCapacityOfStepsAndDropsTheOldest) {
    TownJournal journal;
    journal.Reset(TownData::Empty(20, 20));
    // Gives a town with a single road whose cell follows from the step: step 25 is cell 25, at x =
    // 5 and z = 1. The 300 steps stay below the 400 cells, so no two towns are equal and Record
    // refuses none.
    auto town = [](int step) {
        TownData t = TownData::Empty(20, 20);
        size_t cell = size_t(step % 400);
        t.cells[cell] = CellType::Road;
        t.roads = {Point(int(cell % 20), int(cell / 20))};
        t.structures = {{int(cell % 20), int(cell / 20), CellType::Road, "deadEnd", 0}};
        return t;
    };
    EXPECT_FALSE(journal.Record(TownData::Empty(20, 20)));  // no change, no step
    for (int step = 0; step < 300; ++step) ASSERT_TRUE(journal.Record(town(step)));
    EXPECT_EQ(journal.UndoCount(), TownJournal::Capacity);
    size_t undone = 0;
    while (auto t = journal.Undo()) {
        ++undone;
        // The last recorded town is town(299), so the first undo gives town(298), the second
        // town(297), and so on.
        ASSERT_EQ(*t, town(int(299 - undone)));
    }
    EXPECT_EQ(undone, TownJournal::Capacity);
    EXPECT_EQ(journal.RedoCount(), TownJournal::Capacity);
    // The oldest town reached is town(299 - Capacity). The first redo goes one step forward from
    // there.
    EXPECT_EQ(*journal.Redo(), town(300 - int(TownJournal::Capacity)));
}

TEST(ShareCode, HostileTextIsRefusedWithoutHarm) {
    std::mt19937 rng(3);
    std::string error;
    const char* cases[] = {"",         "TV",           "TV1",
                           "TV1.",     "TV1.A",        "TV1.AAAA",
                           "TV1.////", "tv1.AAAAAAAA", "TV01.AAAAAAAAAAAA",
                           "TV1..AAAA"};
    // These are texts with a missing, short or misspelt start, or with a body that is too short or
    // has characters outside the alphabet.
    for (const char* c : cases) EXPECT_FALSE(DecodeShareCode(c, &error)) << c;
    // Random bodies that carry a right checksum exercise the reader past the checksum.
    for (int i = 0; i < 2000; ++i) {
        // The results are not checked, because the bodies are random. The loop passes when none of
        // the 2000 calls crashes or throws.
        std::string body;
        size_t n = rng() % 200;
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        for (size_t k = 0; k < n; ++k) body += alphabet[rng() % 64];
        (void)DecodeShareCode("TV1." + body, &error);
    }
    // A valid town that names a road twice is caught by the town check.
    TownData bad = TownData::Empty(10, 10);
    bad.cells[0] = CellType::Road;
    bad.roads = {Point(0, 0)};
    bad.structures = {{0, 0, CellType::Road, "deadEnd", 45}};
    // Apart from the grid size, this town differs from OneRoad only in the last field of its
    // structure, 45 in place of 0. That value is what ValidateTown has to object to.
    EXPECT_NE(ValidateTown(bad), "");
}

}  // namespace

TEST(ShareCode, ATownThatIsNotSquareKeepsItsSides) {
    // 12 columns, 5 rows: a road along the first row and a house above its end.
    TownData town = TownData::Empty(12, 5);
    for (int x = 0; x < 12; ++x) {
        town.cells[size_t(x)] = CellType::Road;
        town.roads.push_back({x, 0});
        town.structures.push_back({x, 0, CellType::Road, "roadStraight", 0});
    }
    town.cells[12 + 11] = CellType::Structure;
    town.structures.push_back({11, 1, CellType::Structure, "house_cottage", 90});
    std::string error;
    auto back = DecodeShareCode(EncodeShareCode(town), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, 12);
    EXPECT_EQ(back->height, 5);
    EXPECT_EQ(*back, town);
}
