/*
 * Checks random picks and ranges, component lookup along a node path, and number tweens driven by
 * engine time. The random tests seed RandomSource first so that a run can be repeated, then judge
 * sets and bounds instead of particular draws. The tween tests count callback calls while frames
 * run, to show when updates and the finish happen and that they stop after a kill or the loss of
 * the bound object.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/util/node_extension.h"
#include "core/util/tween_number.h"
#include "core/util/util_random.h"
#include "engine/app/engine.h"
#include "engine/log/log.h"

namespace {

struct Marker : Component {
    TARVO_COMPONENT("Test::Marker")
};

TEST(RandomGetTest, PicksFromTheListAndReportsAnEmptyOne) {
    RandomSource::Seed(7);
    EXPECT_EQ(Util::RandomGet(std::vector<int>{42}), 42);
    std::set<int> seen;
    // With 200 draws from three values, the chance of missing one is below 1e-34.
    for (int i = 0; i < 200; ++i) seen.insert(*Util::RandomGet(std::vector<int>{1, 2, 3}));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));

    LogCapture log;
    // An empty list gives no value and one error line instead of an exception.
    EXPECT_FALSE(Util::RandomGet(std::vector<int>{}).has_value());
    EXPECT_EQ(log.Count(LogLevel::Error, "empty"), 1);
}

TEST(RandomGetTest, SeveralDistinctElements) {
    RandomSource::Seed(3);
    std::vector<int> five{1, 2, 3, 4, 5};
    LogCapture log;
    auto three = Util::RandomGet(five, 3);
    // A set drops repeats, so a size of 3 means that the three picks differ.
    EXPECT_EQ(std::set<int>(three.begin(), three.end()).size(), 3u);
    EXPECT_EQ(log.Count(LogLevel::Error, "输入参数错误"), 0);

    auto all = Util::RandomGet(five, 5);
    EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), 5u);
    // Asking for as many elements as the list holds still returns all five, but logs the error
    // once; the request for three logged none.
    EXPECT_EQ(log.Count(LogLevel::Error, "输入参数错误"), 1);

    EXPECT_TRUE(Util::RandomGet(five, 0).empty());
    // Fewer distinct elements than asked for can never be satisfied.
    EXPECT_THROW(Util::RandomGet(std::vector<int>{1, 1, 2}, 3), std::invalid_argument);
}

TEST(UtilRandom, IntegerRangeExcludesMaxAndFloatRangeIncludesBoth) {
    RandomSource::Seed(11);
    // Equal bounds leave no integer below the maximum, and the minimum is returned.
    EXPECT_EQ(Util::Random(4, 4), 4);
    for (int i = 0; i < 500; ++i) {
        int v = Util::Random(0, 3);
        EXPECT_TRUE(v >= 0 && v < 3);
        // The float arguments select the other overload, where the maximum may itself be drawn.
        float f = Util::Random(1.0f, 2.0f);
        EXPECT_TRUE(f >= 1.0f && f <= 2.0f);
    }
}

TEST(GetComTest, FindsOnTheNodeOrAlongAPathAndLogsAMissingComponent) {
    Engine engine;
    auto* shop = engine.GetScene().CreateNode("Shop 1");
    auto* mark = engine.GetScene().CreateNode("ObjMakingMark", &shop->GetTransform());
    auto* bar = engine.GetScene().CreateNode("RemainderWaitBar", &mark->GetTransform());
    auto* img = engine.GetScene().CreateNode("Image (1)", &bar->GetTransform());
    img->AddComponent<Marker>();
    LogCapture log;

    // An empty path means the node itself. It has no Marker, yet this case returns null without
    // logging.
    EXPECT_EQ(NodeExtension::GetCom<Marker>(*shop, ""), nullptr);
    EXPECT_EQ(log.Lines().size(), 0u);
    EXPECT_EQ(NodeExtension::GetCom<Marker>(*shop, "ObjMakingMark/RemainderWaitBar/Image (1)"),
              img->GetComponent<Marker>());
    EXPECT_EQ(NodeExtension::GetCom<Marker>(*shop, "ObjMakingMark/RemainderWaitBar"), nullptr);
    // The path exists but its last node has no Marker. The message names the node the search
    // started from, not the one at the end of the path.
    EXPECT_EQ(log.Count(LogLevel::Error, "Shop 1 not Test::Marker component!"), 1);
}

TEST(TweenNumberTest, ReportsFallingValuesThenFinishesOnce) {
    Engine engine;
    std::vector<float> values;
    int finished = 0;
    // The value runs from 60 down to 0 over 60 seconds; the two lambdas receive the updates and
    // the finish.
    Tween t = Util::TweenNumber(
        60, 0, 60, [&](float v) { values.push_back(v); }, [&] { ++finished; });
    EXPECT_TRUE(values.empty());  // nothing runs inside the call
    engine.RunSeconds(30, 0.5f);
    ASSERT_FALSE(values.empty());
    for (size_t i = 1; i < values.size(); ++i) EXPECT_LE(values[i], values[i - 1]);
    EXPECT_EQ(finished, 0);
    // This brings the total to 61 seconds, one past the end, so the last value must be exactly 0
    // and the finish must have run once.
    engine.RunSeconds(31, 0.5f);
    EXPECT_EQ(values.back(), 0.0f);
    EXPECT_EQ(finished, 1);
}

TEST(TweenNumberTest, KillOrDestroyedBindStopsWithoutFinishing) {
    Engine engine;
    int updates = 0, finished = 0;
    Tween t = Util::TweenNumber(
        1, 0, 1, [&](float) { ++updates; }, [&] { ++finished; });
    // A few frames first, so that Kill stops a tween already under way.
    engine.RunFrames(2);
    t.Kill();
    int before = updates;
    engine.RunFrames(120);
    EXPECT_EQ(updates, before);

    auto* holder = engine.GetScene().CreateNode("holder")->AddComponent<Marker>();
    // The update callback may be null. The last argument ties the tween to the component, whose
    // node is destroyed while the tween is running.
    Util::TweenNumber(
        1, 0, 1, nullptr, [&] { ++finished; }, holder);
    engine.RunFrames(2);
    Destroy(&holder->Node());
    engine.RunFrames(120);
    // The counter is shared by both halves, so zero covers the killed tween and the bound one.
    EXPECT_EQ(finished, 0);
}

}  // namespace
