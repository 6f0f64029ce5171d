// The undo journal walked both ways, and a kept step that does not read back.
#include "builder/town_journal.h"

#include <gtest/gtest.h>

namespace {

TownData WithRoad(int x, int z) {
    TownData t = TownData::Empty(12, 12);
    t.cells[size_t(z) * 12 + size_t(x)] = CellType::Road;
    t.roads = {Point(x, z)};
    t.structures = {{x, z, CellType::Road, "deadEnd", 0}};
    return t;
}

}  // namespace

TEST(TownJournal, WalksBackAndForwardThroughTheSameSteps) {
    TownJournal journal;
    TownData a = TownData::Empty(12, 12), b = WithRoad(1, 1), c = WithRoad(2, 3);
    journal.Reset(a);
    ASSERT_TRUE(journal.Record(b));
    ASSERT_TRUE(journal.Record(c));
    EXPECT_EQ(journal.Walk(TownJournal::Direction::Back), b);
    EXPECT_EQ(journal.Walk(TownJournal::Direction::Back), a);
    EXPECT_EQ(journal.Walk(TownJournal::Direction::Back), std::nullopt);
    EXPECT_EQ(journal.Current(), a);
    EXPECT_EQ(journal.Walk(TownJournal::Direction::Forward), b);
    EXPECT_EQ(journal.Walk(TownJournal::Direction::Forward), c);
    EXPECT_EQ(journal.Walk(TownJournal::Direction::Forward), std::nullopt);
    EXPECT_EQ(journal.Current(), c);
    EXPECT_EQ(journal.UndoCount(), 2u);
    EXPECT_EQ(journal.RedoCount(), 0u);
}

TEST(TownJournal, AStepThatDoesNotReadBackIsReportedAndChangesNothing) {
    // A town that breaks the town's own rules (a building with no model) is kept in the
    // journal as it comes, but is refused when it is read back.
    TownData broken = TownData::Empty(12, 12);
    broken.cells[3 * 12 + 3] = CellType::Structure;
    broken.structures = {{3, 3, CellType::Structure, "", 0}};
    ASSERT_FALSE(ValidateTown(broken).empty());
    const TownData good = WithRoad(4, 4);

    struct Case {
        TownJournal::Direction direction;
        const char* message;
    };
    for (Case c : {Case{TownJournal::Direction::Back, "the step to undo does not read back"},
                   Case{TownJournal::Direction::Forward, "the step to redo does not read back"}}) {
        SCOPED_TRACE(c.message);
        TownJournal journal;
        if (c.direction == TownJournal::Direction::Back) {
            journal.Reset(broken);  // on the undo list once the next step is recorded
            ASSERT_TRUE(journal.Record(good));
        } else {
            journal.Reset(good);
            ASSERT_TRUE(journal.Record(broken));
            ASSERT_EQ(journal.Walk(TownJournal::Direction::Back), good);  // broken on redo
        }
        const size_t undo = journal.UndoCount(), redo = journal.RedoCount();
        std::string error;
        EXPECT_EQ(journal.Walk(c.direction, &error), std::nullopt);
        EXPECT_NE(error.find(std::string("town journal: ") + c.message + ": share code:"),
                  std::string::npos)
            << error;
        EXPECT_EQ(journal.Current(), good);
        EXPECT_EQ(journal.UndoCount(), undo);
        EXPECT_EQ(journal.RedoCount(), redo);
    }
}
