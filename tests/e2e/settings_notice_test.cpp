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
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The credit after the delivery cannot be saved: the screen says so, and the
    // report holds its line back until the balance is in the file.
    ASSERT_TRUE(StepUntil([&] { return store->GetInt("shopping_coin", 0) > 0; })) << out.str();
    auto stepFor = [&](auto done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            run->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    EXPECT_TRUE(stepFor([&] { return text->text == "Progress could not be saved; trying again"; }));
    EXPECT_TRUE(notice->ActiveInHierarchy());
    EXPECT_FALSE(HasLine("order delivered")) << out.str();
    int shown = store->GetInt("shopping_coin", 0);
    EXPECT_GT(shown, 0);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_TRUE(stepFor([&] { return text->text.empty(); }));
    EXPECT_TRUE(stepFor([&] { return HasLine("order delivered"); })) << out.str();
    EXPECT_EQ(SettingsStore::Open(dir.Path())->GetInt("shopping_coin", -1), shown);
}

}  // namespace
}  // namespace E2E
