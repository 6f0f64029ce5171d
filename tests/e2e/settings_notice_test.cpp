// The player is told on screen when progress cannot be saved, and the notice
// goes once the store has caught up.
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "engine/app/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/ui/text.h"
#include "tests/e2e/delivery_run_fixture.h"

namespace E2E {
namespace {

// The game runs inside the test process, one Step at a time, while a second SQLite connection
// locks its settings file. A delivered order then changes the coins, the save fails and the notice
// appears; once the lock is gone, a later retry saves them and clears it.
TEST_F(GameRun, ALockedStoreShowsANoticeUntilTheWaitingChangesAreSaved) {
    scene = SmallCity();
    DeliveryRunSettings settings;
    settings.levels = 1;
    Begin(settings);
    Scene& city = run->GetEngine().GetScene();
    SceneNode* notice = city.FindPath("/Canvas/SettingsNotice");
    ASSERT_NE(notice, nullptr);
    Text* text = notice->GetComponent<Text>();
    ASSERT_NE(text, nullptr);
    run->Step();
    EXPECT_EQ(text->text, "");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / SettingsStore::FileName).c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would take none until its first write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(StepUntil([&] {
        return run->Tally().delivered >= 1 && HasLine("order delivered");
    })) << out.str();
    run->Step();
    EXPECT_EQ(text->text, "Progress could not be saved; trying again");
    EXPECT_TRUE(notice->ActiveInHierarchy());
    // Read while the file is locked, so this is the unsaved value held in memory.
    int shown = store->GetInt("shopping_coin", 0);
    EXPECT_GT(shown, 0);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    std::this_thread::sleep_for(std::chrono::duration<double>(SettingsStore::RetryInterval + 0.05));
    run->Step();
    run->Step();
    EXPECT_EQ(text->text, "");
    // A newly opened store has to read the file, which proves the coins were written.
    EXPECT_EQ(SettingsStore::Open(dir.Path())->GetInt("shopping_coin", -1), shown);
}

}  // namespace
}  // namespace E2E
