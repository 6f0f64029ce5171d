#include <gtest/gtest.h>

#include "tests/e2e/delivery_run_fixture.h"

namespace {

using E2E::GameRun;

TEST_F(GameRun, AutopilotWinsTheFirstLevel) {
    DeliveryRunSettings settings;
    settings.maxMinutes = 10;
    Begin(settings);
    while (run->Step()) {
    }
    int status = run->Finish();
    std::string text = out.str();
    EXPECT_EQ(LoggedErrors(), std::vector<std::string>{});
    std::printf("%s", text.c_str());
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(run->Tally().won, 1) << text;
    EXPECT_EQ(run->Tally().delivered, 3) << text;
    auto lines = Lines();
    ASSERT_GE(lines.size(), 6u) << text;
    EXPECT_EQ(lines.front(), "level 1 started");
    EXPECT_EQ(lines[1], "order delivered: +20, balance 20, level total 20") << text;
    EXPECT_EQ(lines.back(), "summary: won 1, lost 0, delivered 3, timed out 0, balance 60") << text;
    EXPECT_EQ(store->GetInt("CurLevelIndex", 0), 1);
    EXPECT_EQ(store->GetInt("shopping_coin", 0), 60);
}

}  // namespace
