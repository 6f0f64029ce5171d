/*
 * Checks that a level's enemies are created, placed and removed in step with the level events.
 * Each test boots a small city with a chosen number of birth points and a level index, sends
 * events, and then compares the manager's list with the children of the enemies' node. The
 * inactive template is itself one of those children, so an empty level still counts one child.
 */
#include <set>

#include "tests/logic/delivery_fixture.h"

namespace DeliveryTest {
namespace {

using Enemies = City;

// Accepts any of the points, because the tests do not rely on which one an enemy gets.
bool AtABirthPoint(const City& city, const SceneNode& enemy) {
    for (auto* p : city.birthPoints)
        if (enemy.GetTransform().Position() == p->GetTransform().Position()) return true;
    return false;
}

TEST_F(Enemies, ALevelsEnemiesStandAtBirthPointsUntilTheReset) {
    Boot(1, 1, 3, 1);
    auto& mgr = *Logic::EnemyMgr::Ins;
    EXPECT_EQ(mgr.enemyTemplate.Get(), enemyTemplate->GetComponent<Logic::Enemy>());
    EXPECT_EQ(mgr.allBirthPoint.size(), 3u);

    // The second round enters by a restart instead of a start. It must again count ten, not
    // twenty, which holds only if the reset emptied the list.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        Notify(attempt == 0 ? ELevelLife::OnLevelStart : ELevelLife::OnLevelRestart);
        ASSERT_EQ(mgr.AllEnemy().size(), 10u);
        for (auto& e : mgr.AllEnemy()) {
            const SceneNode& n = e->Node();
            EXPECT_TRUE(n.ActiveSelf());
            EXPECT_EQ(n.Parent(), enemiesNode);
            EXPECT_NE(n.name.find("Enemy"), std::string::npos);
            EXPECT_TRUE(AtABirthPoint(*this, n));
        }
        EXPECT_EQ(enemiesNode->Children().size(), 11u);  // the template and ten copies
        EXPECT_FALSE(enemyTemplate->ActiveSelf());

        // The references are copied first because the reset empties the manager's list at once.
        // The nodes are checked after one more frame, when the copied references must read as
        // null.
        std::vector<Ref<Logic::Enemy>> old = mgr.AllEnemy();
        Notify(ELevelLife::OnLevelReset);
        EXPECT_TRUE(mgr.AllEnemy().empty());
        engine.RunFrames(1, Dt);
        for (auto& e : old) EXPECT_FALSE(e);
        EXPECT_EQ(enemiesNode->Children().size(), 1u);
    }
}

TEST_F(Enemies, TheFirstLevelHasNone) {
    Boot(1, 1, 3, 0);
    Notify(ELevelLife::OnLevelStart);
    EXPECT_TRUE(Logic::EnemyMgr::Ins->AllEnemy().empty());
    EXPECT_EQ(enemiesNode->Children().size(), 1u);
}

TEST_F(Enemies, AStartWithoutResetPlacesTheOldOnesAgainWithTheNew) {
    Boot(1, 1, 3, 1);
    Notify(ELevelLife::OnLevelStart);
    Ref<Logic::Enemy> first = Logic::EnemyMgr::Ins->AllEnemy()[0];
    // Moved away from every birth point, so that standing at one afterwards proves a new
    // placement. Without a reset the ten old enemies stay listed and ten more join them, hence 20.
    first->GetTransform().SetPosition({-1, -1, -1});
    Notify(ELevelLife::OnStartNextLevel);
    ASSERT_EQ(Logic::EnemyMgr::Ins->AllEnemy().size(), 20u);
    EXPECT_TRUE(AtABirthPoint(*this, first->Node()));
}

// With nowhere to stand, a level that asks for enemies gets none, and says so.
TEST_F(Enemies, NoBirthPointMeansNoEnemiesAndAWarning) {
    Boot(1, 1, 0, 1);
    Notify(ELevelLife::OnLevelStart);
    EXPECT_TRUE(Logic::EnemyMgr::Ins->AllEnemy().empty());
    EXPECT_EQ(enemiesNode->Children().size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning, "no node is tagged \"EnemyBirthPoint\"; none placed"),
              1);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
    EXPECT_TRUE(Level().InGaming);  // the level itself starts as usual
    EXPECT_NE(WaitingBuyer(), nullptr);
}

}  // namespace
}  // namespace DeliveryTest
