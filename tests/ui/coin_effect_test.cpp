// The coin burst: coins start at a UI manager's node or where the delivery is seen,
// hop to a random point above and beside the start, pause, fly to the counter and
// destroy themselves; a second burst in the canvas layout clears the first.
#include <cmath>

#include "engine/random/random_source.h"
#include "tests/engine/vec_near.h"
#include "tests/ui/presentation_fixture.h"
#include "ui/coin_effect_mgr.h"

namespace PresentationTest {
namespace {

// How close the coins' positions are asked to come to the points they should be at.
constexpr float CoinTol = 1e-2f;

// Builds the scene these tests share: a main camera looking at the origin, a canvas, and a target
// icon on it. Manager makes the component under test, and Coins reads back what a burst put into
// the scene. The tests then step whole frames and compare coin positions with the timing, sixty
// frames to the second. The random source is seeded before each test, so the hops repeat from run
// to run.
struct CoinEffect : PresentationFixture {
    Camera* camera = nullptr;
    SceneNode* icon = nullptr;
    void SetUp() override {
        RandomSource::Seed(7);
        camera = MakeMainCamera({0, 20, -20}, {0, 0, 0});
        SceneNode* canvas = MakeCanvas();
        icon = Node("CoinIcon", canvas);
        icon->AddComponent<RectTransform>()->SetAnchoredPosition({-560, 320});
    }
    // With onUI the node gets a RectTransform, and its bursts put the coins under the node itself;
    // without one they go under CoinParent in the canvas. Coin and targetPos are set before the
    // frame runs, so the component's first frame already has them.
    CoinEffectMgr* Manager(bool onUI, SceneNode* parent = nullptr) {
        SceneNode* n = Node("CoinEffect", parent ? parent : S().Find("Canvas"));
        if (onUI) n->AddComponent<RectTransform>()->SetAnchoredPosition({200, -100});
        auto* m = n->AddComponent<CoinEffectMgr>();
        m->Coin = Named(CoinTemplate());
        m->targetPos = icon->GetTransform();
        Frames(1);
        return m;
    }
    // Looks at direct children only and skips those already destroyed but still listed. The
    // pointers are raw, so they must not be used after a frame in which a coin may go.
    static std::vector<SceneNode*> Coins(SceneNode* parent) {
        std::vector<SceneNode*> out;
        for (const auto& c : parent->Children())
            if (c->name == "Coin(Clone)" && c->Alive()) out.push_back(c.get());
        return out;
    }
};

TEST_F(CoinEffect, OnAUINodeCoinsHopPauseFlyToTheCounterAndGo) {
    CoinEffectMgr* m = Manager(true);
    Vec3 start = m->GetTransform().Position();
    m->StartEffect({999, 999, 999}, 5);  // the delivery's position is not used here
    EXPECT_EQ(m->num, 5);
    EXPECT_EQ(S().Find("CoinParent"), nullptr);
    auto coins = Coins(&m->Node());
    ASSERT_EQ(coins.size(), 5u);
    std::vector<Vec3> hops;
    for (SceneNode* c : coins) {
        ExpectNear(c->GetTransform().Position(), start, CoinTol);
        EXPECT_EQ(c->GetTransform().LocalPosition(), Vec3(0, 0, 0));
        auto* fly = c->GetComponent<UICurrencyCollect>();
        EXPECT_FLOAT_EQ(fly->t1, 0.2f);
        EXPECT_FLOAT_EQ(fly->t2, 0.4f);
        Vec3 d = fly->_v_middle[0] - fly->_startPos1;
        // Equal to its own floor means a whole number: the hop is drawn in whole units, sideways
        // from -200 to 249 and always at least 50 upward.
        EXPECT_EQ(d.x, std::floor(d.x));
        EXPECT_GE(d.x, -200);
        EXPECT_LE(d.x, 249);
        EXPECT_GE(d.y, 50);
        EXPECT_LE(d.y, 249);
        EXPECT_EQ(d.z, 0);
        ExpectNear(fly->_v_end[0], icon->GetTransform().Position(), CoinTol);
        hops.push_back(fly->_v_middle[0]);
    }
    EXPECT_EQ(coins.back()->GetTransform().SiblingIndex(), int(m->Node().Children().size()) - 1);

    Frames(12);  // the 0.2 s hop
    for (size_t i = 0; i < coins.size(); ++i)
        ExpectNear(coins[i]->GetTransform().Position(), hops[i], CoinTol);
    Frames(6);  // the 0.1 s pause
    for (size_t i = 0; i < coins.size(); ++i)
        ExpectNear(coins[i]->GetTransform().Position(), hops[i], CoinTol);
    Frames(24);  // the 0.4 s flight, 0.7 s in all
    // Asks for the coins again instead of using the old pointers: after 12 + 6 + 24 = 42 frames
    // some may already have destroyed themselves.
    for (SceneNode* c : Coins(&m->Node()))
        ExpectNear(c->GetTransform().Position(), icon->GetTransform().Position(), CoinTol);
    Frames(2);
    EXPECT_TRUE(Coins(&m->Node()).empty());
}

TEST_F(CoinEffect, OnAUINodeASecondBurstLeavesTheFirstFlying) {
    CoinEffectMgr* m = Manager(true);
    m->StartEffect({}, 3);
    // Ten frames fall inside the 12-frame hop, so the first three coins are still in flight and 3
    // + 2 = 5 must be found.
    Frames(10);
    m->StartEffect({}, 2);
    Frames(1);
    EXPECT_EQ(Coins(&m->Node()).size(), 5u);
}

TEST_F(CoinEffect, ElsewhereCoinsStartWhereTheDeliveryIsSeenAndABurstClearsTheLast) {
    CoinEffectMgr* m = Manager(false, Node("Effects"));
    m->StartEffect({0, 0, 0}, 4);  // the point the camera looks at
    SceneNode* coinParent = S().Find("CoinParent");
    ASSERT_NE(coinParent, nullptr);
    EXPECT_EQ(coinParent->Parent(), S().Find("Canvas"));
    Vec2 at = coinParent->GetComponent<RectTransform>()->AnchoredPosition();
    EXPECT_NEAR(at.x, 0, 1e-2);
    EXPECT_NEAR(at.y, 0, 1e-2);
    // Held by Ref because the next burst destroys these coins; a Ref then tests false, where a raw
    // pointer would dangle.
    std::vector<Ref<SceneNode>> first;
    for (SceneNode* c : Coins(coinParent)) first.emplace_back(c);
    ASSERT_EQ(first.size(), 4u);
    ExpectNear(first[0]->GetTransform().Position(), coinParent->GetTransform().Position(), CoinTol);

    Frames(5);
    // Viewport (0, 0) is the lower left corner, which on the 1280 x 720 canvas lies half its size
    // from the centre: (-640, -360).
    Vec3 corner = camera->ViewportToWorldPoint({0, 0, 15});
    m->StartEffect(corner, 3);
    at = coinParent->GetComponent<RectTransform>()->AnchoredPosition();
    EXPECT_NEAR(at.x, -640, 1e-1);
    EXPECT_NEAR(at.y, -360, 1e-1);
    Frames(1);  // the first burst's coins went at the end of the frame
    for (const auto& c : first) EXPECT_FALSE(c);
    EXPECT_EQ(Coins(coinParent).size(), 3u);
    EXPECT_EQ(S().Find("CoinParent"), coinParent);  // made once, then reused

    // A burst of no coins still clears the previous one and moves CoinParent, here back to the
    // centre.
    m->StartEffect({0, 0, 0}, 0);
    Frames(1);
    EXPECT_TRUE(Coins(coinParent).empty());
    at = coinParent->GetComponent<RectTransform>()->AnchoredPosition();
    EXPECT_NEAR(at.x, 0, 1e-2);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

TEST_F(CoinEffect, WithoutACanvasOneIsMade) {
    S().Find("Canvas")->SetActive(false);
    CoinEffectMgr* m = Manager(false, Node("Effects"));
    // The icon sits under the canvas just switched off, so the target becomes a node outside it.
    m->targetPos = Node("Target")->GetTransform();
    m->StartEffect({0, 0, 0}, 1);
    SceneNode* canvas = S().Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_NE(canvas->GetComponent<Canvas>(), nullptr);
    EXPECT_EQ(S().Find("CoinParent")->Parent(), canvas);
}

TEST_F(CoinEffect, TheTimeFactorStretchesBothLegs) {
    CoinEffectMgr* m = Manager(true);
    m->time = 2;
    m->StartEffect({}, 1);
    Ref<SceneNode> coin(Coins(&m->Node())[0]);
    auto* fly = coin->GetComponent<UICurrencyCollect>();
    EXPECT_FLOAT_EQ(fly->t1, 0.4f);
    EXPECT_FLOAT_EQ(fly->t2, 0.8f);
    Frames(24);
    ExpectNear(coin->GetTransform().Position(), fly->_v_middle[0], CoinTol);
    // The pause is not stretched. 24 + 52 = 76 frames is just short of the 78 that 1.3 s takes,
    // and three more pass it; a doubled pause would keep the coin until frame 84.
    Frames(52);  // 0.4 + 0.1 + 0.8 = 1.3 s in all
    EXPECT_TRUE(coin);
    Frames(3);
    EXPECT_FALSE(coin);
}

TEST_F(CoinEffect, ACoinWithoutItsFlightStaysWhereItWasPut) {
    CoinEffectMgr* m = Manager(true);
    m->Coin = Named(CoinTemplate(false));
    m->StartEffect({}, 2);
    // Two seconds, well past the 0.7 s a normal coin lives: without UICurrencyCollect nothing
    // moves or destroys it.
    Frames(120);
    auto coins = Coins(&m->Node());
    ASSERT_EQ(coins.size(), 2u);
    EXPECT_EQ(coins[0]->GetTransform().LocalPosition(), Vec3(0, 0, 0));
}

TEST_F(CoinEffect, AMissingTargetOrTemplateAbandonsTheBurst) {
    CoinEffectMgr* m = Manager(true);
    m->targetPos = nullptr;
    EXPECT_THROW(m->StartEffect({}, 3), MissingReferenceError);
    // The coin is created before the target is read, so the exception leaves one behind and the
    // other two are never made.
    EXPECT_EQ(Coins(&m->Node()).size(), 1u);  // the first coin got no further
    m->Coin = {};
    EXPECT_THROW(m->StartEffect({}, 3), MissingReferenceError);
}

TEST_F(CoinEffect, WorldPointsMapFromTheCanvasCentre) {
    auto& canvasRect = *S().Find("Canvas")->GetComponent<RectTransform>();
    struct Case {
        Vec3 viewport;
        Vec2 expected;
    };
    // Expected is (viewport - 0.5) times 1280 x 720: 0.25 gives -320 across and 0.75 gives 180 up.
    // The depths differ to show that distance along the same ray does not matter.
    const Case cases[] = {{{0.5f, 0.5f, 10}, {0, 0}},
                          {{0, 0, 10}, {-640, -360}},
                          {{1, 1, 30}, {640, 360}},
                          {{0.25f, 0.75f, 5}, {-320, 180}}};
    for (const Case& c : cases) {
        Vec2 p = CoinEffectMgr::WorldToUGUIPosition(canvasRect, *camera,
                                                    camera->ViewportToWorldPoint(c.viewport));
        EXPECT_NEAR(p.x, c.expected.x, 0.05f);
        EXPECT_NEAR(p.y, c.expected.y, 0.05f);
    }
    // Behind the camera still yields a position.
    Vec2 behind = CoinEffectMgr::WorldToUGUIPosition(canvasRect, *camera, {0, 40, -40});
    // The point lies straight behind the camera at (0, 20, -20), on its line of sight. Only a
    // finite result is required, not a particular place.
    EXPECT_TRUE(std::isfinite(behind.x) && std::isfinite(behind.y));
}

}  // namespace
}  // namespace PresentationTest
