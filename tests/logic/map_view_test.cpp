/*
 * Checks the map shown during play: when its panel is visible, where its arrow points and where
 * its camera hovers. Level events and courier touches set the state, nodes are moved by hand, and
 * a few frames are run before the arrow or camera is read. The arrow aims at the shop until the
 * goods are picked up, then at the waiting buyer.
 */
#include "tests/logic/delivery_fixture.h"

namespace DeliveryTest {
namespace {

using MapView = City;

void Step(Engine& engine) {
    engine.RunFrames(3, Dt);
}  // at least one physics step

TEST_F(MapView, PanelIsShownWhileALevelIsPlayed) {
    Boot(1, 1);
    EXPECT_FALSE(mapPanel->ActiveSelf());
    struct Change {
        ELevelLife event;
        bool shown;
    };
    // The steps build on each other. A reset keeps the panel as it was, so it appears twice:
    // hidden after a loss, shown after a restart.
    const Change steps[] = {{ELevelLife::OnLevelStart, true},    {ELevelLife::OnLevelFail, false},
                            {ELevelLife::OnLevelReset, false},   {ELevelLife::OnLevelRestart, true},
                            {ELevelLife::OnLevelReset, true},    {ELevelLife::OnLevelWin, false},
                            {ELevelLife::OnStartNextLevel, true}};
    for (const Change& s : steps) {
        Notify(s.event);
        EXPECT_EQ(mapPanel->ActiveSelf(), s.shown) << int(s.event);
    }
}

TEST_F(MapView, ArrowTurnsTowardAFarTarget) {
    Boot(1, 1);
    Notify(ELevelLife::OnLevelStart);  // the only shop is making: the target
    struct Case {
        Vec3 at;
        bool shown;
        float degrees;
    };
    // The arrow shows only beyond a distance of 200, and height counts: a target 300 straight up
    // is shown, while (120, 160, 0) is exactly 200 away and hidden. Angle 0 is toward negative z,
    // 90 toward positive x.
    const Case cases[] = {
        {{0, 0, -300}, true, 0},     {{300, 0, 0}, true, 90},    {{-300, 0, 0}, true, -90},
        {{0, 0, 300}, true, 180},    {{300, 0, -300}, true, 45}, {{0, 300, 0}, true, 0},
        {{0, 0, -200.01f}, true, 0}, {{0, 0, -200}, false, 0},   {{120, 160, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << "," << c.at.z);
        // No case expects 33 degrees, so an arrow that was not turned cannot pass.
        arrow->GetTransform().SetLocalRotation(Quat::AngleAxis(33, {0, 0, 1}));
        shops[0]->GetTransform().SetPosition(c.at);
        Step(engine);
        EXPECT_EQ(arrow->ActiveSelf(), c.shown);
        if (c.shown) {
            EXPECT_TRUE(arrow->GetTransform().LocalRotation() ==
                        Quat::AngleAxis(c.degrees, {0, 0, 1}));
        }
    }
}

TEST_F(MapView, ArrowFollowsTheOrderAndStaysPutWithoutOne) {
    Boot(1, 1);
    // Both lie farther than 200 away, so the arrow stays visible, and in directions 90 degrees
    // apart, so its angle tells which one is the target.
    shops[0]->GetTransform().SetPosition({0, 0, -500});
    buyers[0]->GetTransform().SetPosition({500, 0, 0});
    Notify(ELevelLife::OnLevelStart);
    Step(engine);  // still making: toward the shop
    EXPECT_TRUE(arrow->GetTransform().LocalRotation() == Quat::AngleAxis(0, {0, 0, 1}));
    Seconds(5.2f);
    Courier().OnTouchNode(shops[0]->Node());
    Step(engine);  // carrying: toward the waiting buyer
    EXPECT_TRUE(arrow->GetTransform().LocalRotation() == Quat::AngleAxis(90, {0, 0, 1}));
    Courier().OnTouchNode(buyers[0]->Node());
    Step(engine);  // between a delivery and the next order: unchanged
    EXPECT_TRUE(arrow->ActiveSelf());
    EXPECT_TRUE(arrow->GetTransform().LocalRotation() == Quat::AngleAxis(90, {0, 0, 1}));
}

TEST_F(MapView, MapCameraHoversOverTheCourierAtItsOwnHeight) {
    Boot(1, 1);
    playerNode->GetTransform().SetPosition({12, 3, -40});
    Step(engine);
    // x and z follow the courier, while the camera stays at 80 and ignores the courier's height of
    // 3.
    EXPECT_EQ(mapCamera->GetTransform().Position(), Vec3(12, 80, -40));
}

}  // namespace
}  // namespace DeliveryTest
