#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "tests/engine/physics_fixture.h"

namespace {

struct TriggerTest : PhysicsFixture {
    SceneNode* player = nullptr;
    TriggerLog* playerLog = nullptr;
    Driver* driver = nullptr;

    // A unit box body that the driver moves; no gravity, so no ground is needed.
    void Player(Vec3 at, Vec3 velocity, float size = 1) {
        player = BoxNode("Player", at, {size, size, size});
        Body(player);
        playerLog = player->AddComponent<TriggerLog>();
        driver = player->AddComponent<Driver>();
        driver->velocity = velocity;
    }
};

struct SpeedThroughTrigger : TriggerTest, ::testing::WithParamInterface<float> {};

TEST_P(SpeedThroughTrigger, BeginsOnceOnEachSideAndEndsOnceAfterLeaving) {
    float speed = GetParam();
    Player({-5, 0, 0}, {speed, 0, 0});
    SceneNode* shop = BoxNode("Shop", {0, 0, 0}, {1, 1, 1}, true);
    auto* shopLog = shop->AddComponent<TriggerLog>();
    float enteredAt = 1e9f;
    playerLog->onEnter = [&](Collider&) { enteredAt = player->GetTransform().Position().x; };

    Steps(int(10 / speed / FrameClock::FixedDeltaTime) + 10);

    EXPECT_GT(player->GetTransform().Position().x, 4.0f);
    EXPECT_EQ(playerLog->enters, std::vector<std::string>{"Shop"});
    EXPECT_EQ(playerLog->exits, std::vector<std::string>{"Shop"});
    EXPECT_EQ(shopLog->enters, std::vector<std::string>{"Player"});
    EXPECT_EQ(shopLog->exits, std::vector<std::string>{"Player"});
    // Reported while the boxes really overlap (within one step of travel).
    EXPECT_LT(std::fabs(enteredAt), 1.0f + 2 * speed * FrameClock::FixedDeltaTime);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpeedThroughTrigger, ::testing::Values(2.0f, 10.0f, 30.0f));

TEST_F(TriggerTest, PassingTheCornerOfATurnedTriggerInsideItsBoundsIsNoContact) {
    // A 2x2 square turned 45 degrees: its bounds reach 1.414 along x and z, its
    // edge in the +x +z quarter is the line x + z = 1.414.
    SceneNode* diamond = BoxNode("Diamond", {0, 0, 0}, {2, 2, 2}, true);
    diamond->GetTransform().SetLocalEulerAngles({0, 45, 0});
    auto* diamondLog = diamond->AddComponent<TriggerLog>();
    // The body's near corner keeps x + z = 2.0 along the whole path.
    const float half = 0.3f;
    Vec3 along = Vec3{1, 0, -1}.Normalized();
    Player(Vec3{1.3f, 0, 1.3f} - along * 3, along * 5, 2 * half);

    Steps(60);

    bool boundsOverlapped = std::any_of(
        driver->positions.begin(), driver->positions.end(),
        [&](Vec3 p) { return std::fabs(p.x) - half < 1.414f && std::fabs(p.z) - half < 1.414f; });
    EXPECT_TRUE(boundsOverlapped) << "the path must cross the trigger's bounding box";
    EXPECT_TRUE(playerLog->enters.empty());
    EXPECT_TRUE(diamondLog->enters.empty());
}

TEST_F(TriggerTest, TriggerOnAChildColliderIsDeliveredToTheBodyNodeAsWell) {
    Player({0, 0, -5}, {0, 0, 10});
    SceneNode* sensor = Node("Sensor", {0, 0, 1.5f}, player);
    auto* sphere = sensor->AddComponent<SphereCollider>();
    sphere->radius = 0.5f;
    sphere->isTrigger = true;
    auto* sensorLog = sensor->AddComponent<TriggerLog>();
    SceneNode* enemy = BoxNode("Enemy", {0, 0, 3}, {1, 1, 1});
    auto* enemyLog = enemy->AddComponent<TriggerLog>();

    Steps(80);

    EXPECT_EQ(playerLog->enters, std::vector<std::string>{"Enemy"});
    EXPECT_EQ(sensorLog->enters, std::vector<std::string>{"Enemy"});
    // The enemy meets the sensor, not the body's solid box (which it stops).
    EXPECT_EQ(enemyLog->enters, std::vector<std::string>{"Sensor"});
    ASSERT_EQ(enemyLog->enterOthers.size(), 1u);
    EXPECT_EQ(enemyLog->enterOthers[0], sphere);
    EXPECT_EQ(enemyLog->enterOthers[0]->AttachedRigidbody(), player->GetComponent<Rigidbody>());
    EXPECT_LT(player->GetTransform().Position().z, 2.0f + 0.02f);
}

TEST_F(TriggerTest, ATriggerNamesTheSolidPartOfABodyItTouches) {
    SceneNode* cart = Node("Cart", {0, 0, 0});
    Body(cart);
    BoxNode("Left", {-1, 0, 0}, {1, 1, 1}, false, cart);
    BoxNode("Right", {1, 0, 0}, {1, 1, 1}, false, cart);
    auto* gateLog = BoxNode("Gate", {1.8f, 0, 0}, {1, 1, 1}, true)->AddComponent<TriggerLog>();

    Steps(3);

    EXPECT_EQ(gateLog->enters, std::vector<std::string>{"Right"});
}

TEST_F(TriggerTest, HandlersMayDeactivateAndDestroyNodesWhileContactsAreDelivered) {
    Player({0, 0, -3}, {0, 0, 10});
    SceneNode* a = BoxNode("A", {-0.3f, 0, 0}, {1, 1, 1}, true);
    SceneNode* b = BoxNode("B", {0.3f, 0, 0}, {1, 1, 1}, true);
    Ref<SceneNode> bRef(b);
    auto* aLog = a->AddComponent<TriggerLog>();
    auto* bLog = b->AddComponent<TriggerLog>();
    // Every listener takes both triggers away and then fails.
    std::vector<std::string> heard;
    auto clear = [&](std::string who) {
        return [&, who](Collider& other) {
            heard.push_back(who + " hears " + other.Node().name);
            a->SetActive(false);
            Destroy(b);
            throw std::runtime_error("handler failed");
        };
    };
    playerLog->onEnter = clear("Player");
    aLog->onEnter = clear("A");
    bLog->onEnter = clear("B");
    LogCapture log;

    Steps(40);

    // Both contacts begin in one step and are delivered in the order the colliders
    // joined. A, deactivated by the first handler, hears nothing; B is destroyed
    // only at the end of the frame, so it still takes part in that frame.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"Player hears A", "Player hears B", "B hears Player"}));
    EXPECT_EQ(log.Count(LogLevel::Error, "OnTriggerEnter"), 3);
    EXPECT_FALSE(bRef);
    EXPECT_TRUE(playerLog->exits.empty());

    // Back in the world while overlapping the body: a new contact begins.
    heard.clear();
    driver->velocity = {};
    player->GetTransform().SetPosition({-0.3f, 0, 0});
    playerLog->onEnter = nullptr;
    aLog->onEnter = nullptr;
    a->SetActive(true);
    Steps(5);
    EXPECT_EQ(std::count(playerLog->enters.begin(), playerLog->enters.end(), "A"), 2);
    EXPECT_EQ(aLog->enters, std::vector<std::string>{"Player"});
}

TEST_F(TriggerTest, InactiveNodesTakeNoPartAndRejoiningStartsANewContact) {
    Player({0, 0, 0}, {});
    SceneNode* hidden = BoxNode("Hidden", {0, 0, 0}, {2, 2, 2}, true);
    hidden->SetActive(false);
    SceneNode* zone = BoxNode("Zone", {0, 0, 0}, {3, 3, 3}, true);
    Steps(5);
    EXPECT_EQ(playerLog->enters, std::vector<std::string>{"Zone"});

    player->SetActive(false);
    Steps(5);
    EXPECT_TRUE(playerLog->exits.empty()) << "an inactive body reports nothing";
    player->SetActive(true);
    Steps(5);
    EXPECT_EQ(playerLog->enters, (std::vector<std::string>{"Zone", "Zone"}));

    zone->GetComponent<BoxCollider>()->SetEnabled(false);
    hidden->SetActive(true);
    Steps(5);
    EXPECT_EQ(playerLog->enters, (std::vector<std::string>{"Zone", "Zone", "Hidden"}));
}

TEST_F(TriggerTest, DestroyedNodesLeaveTheWorldAtTheEndOfTheFrame) {
    Player({0, 0, -3}, {0, 0, 10});
    SceneNode* shop = BoxNode("Shop", {0, 0, 0}, {1, 1, 1}, true);
    Destroy(shop);
    // Destruction waits for the end of the frame; the frame's physics still sees it.
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({-5, 0, 0}, {1, 0, 0}, hit));
    Steps(1);
    EXPECT_FALSE(Physics::Raycast({-5, 0, 0}, {1, 0, 0}, hit));
    Steps(60);
    EXPECT_TRUE(playerLog->enters.empty());
}

TEST(PhysicsModuleTest, FindsCollidersOfASceneBuiltBeforeItWasAdded) {
    Engine engine;
    auto* wall = engine.GetScene().CreateNode("Wall");
    wall->GetTransform().SetPosition({5, 0, 0});
    wall->AddComponent<BoxCollider>();
    engine.AddModule(std::make_unique<PhysicsModule>());

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.node, wall);
}

}  // namespace
