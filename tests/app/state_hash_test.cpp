// The state a recording checks: the parts of a delivery game follow what happens
// in it, and two runs of one seed read the same at the same frames.
#include "app/state_hash.h"

#include <gtest/gtest.h>

#include "engine/app/engine.h"
#include "tests/e2e/delivery_run_fixture.h"

namespace {

using E2E::GameRun;

std::string Part(const std::vector<StatePart>& parts, const std::string& name) {
    for (const auto& p : parts)
        if (p.name == name) return p.value;
    return "(none)";
}

// Every 120 frames of an autopilot run, the delivery parts.
std::vector<std::vector<StatePart>> Sample(GameRun& game, int samples) {
    DeliveryRunSettings settings;
    settings.maxMinutes = 10;
    game.Begin(settings, 3);
    std::vector<std::vector<StatePart>> out;
    for (int i = 0; i < samples; ++i) {
        for (int f = 0; f < 120; ++f) game.run->Step();
        out.push_back(DeliveryState(game.run->GetEngine().GetScene()));
    }
    return out;
}

TEST_F(GameRun, DeliveryPartsFollowTheCourierAndTheOrders) {
    scene = E2E::SmallCity();
    auto samples = Sample(*this, 12);
    std::vector<std::string> names;
    for (const auto& p : samples[0]) names.push_back(p.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"courier", "enemies", "coins", "countdowns", "level"}));
    // The courier drives, the countdowns run, and by 24 s coins have come in.
    EXPECT_NE(Part(samples[2], "courier"), Part(samples[3], "courier"));
    EXPECT_NE(Part(samples[2], "countdowns"), Part(samples[3], "countdowns"));
    EXPECT_EQ(Part(samples[0], "coins"), "0,0");
    EXPECT_NE(Part(samples.back(), "coins"), "0,0");
    EXPECT_EQ(Part(samples[0], "enemies").rfind("0:", 0), 0u);  // the first level has none
    EXPECT_EQ(Part(samples.back(), "level").rfind("0,playing,", 0), 0u)
        << Part(samples.back(), "level");
}

TEST(StateHash, TheFirstDifferenceNamesThePartAndBothValues) {
    std::vector<StatePart> recorded = {{"courier", "1,0,2"}, {"coins", "60,20"}};
    EXPECT_EQ(FirstDifference(recorded, recorded), "");
    EXPECT_EQ(FirstDifference({{"courier", "1,0,2"}, {"coins", "40,0"}}, recorded),
              "coins is 40,0, recorded 60,20");
    EXPECT_EQ(FirstDifference({{"coins", "60,20"}}, recorded),
              "courier is missing, recorded 1,0,2");
    EXPECT_EQ(
        FirstDifference({{"courier", "1,0,2"}, {"coins", "60,20"}, {"grid", "0:1"}}, recorded),
        "grid is 0:1, not recorded");
}

TEST(StateHash, FloatsHashByValueWithSignlessZero) {
    StateHasher a, b, c;
    a.Float(0.0f);
    b.Float(-0.0f);
    c.Float(1e-30f);
    EXPECT_EQ(a.Hex(), b.Hex());
    EXPECT_NE(a.Hex(), c.Hex());
}

}  // namespace
