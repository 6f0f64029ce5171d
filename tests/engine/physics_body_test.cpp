/*
 * Steps a physics world by hand and checks where its bodies end up: driven into walls, over ground
 * and seams, dropped, spun, teleported, moved kinematically, switched off and copied. Each test
 * builds boxes with the fixture's helpers, sets a velocity or a move, runs a number of fixed steps
 * and then reads the node or its Rigidbody, which have to agree. Fifty steps make one second, so
 * the expected distances are speed times steps times 0.02. Bodies on the ground rest at a height
 * of 0.5, half their unit box.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/scene/component_registry.h"
#include "tests/engine/physics_fixture.h"

namespace {

struct BodyTest : PhysicsFixture {
    // The game's motorbike: a unit box body resting on the ground, upright.
    SceneNode* Bike(Vec3 at) {
        SceneNode* n = BoxNode("Player", at, {1, 1, 1});
        Body(n, true);
        return n;
    }
};

struct WallCase {
    float speed;      // world units per second
    float thickness;  // of the wall, world units
    // GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter
    // when a case fails.
    friend void PrintTo(const WallCase& c, std::ostream* os) {
        *os << c.speed << " units/s into a wall " << c.thickness << " thick";
    }
};

struct DrivenIntoWall : BodyTest, ::testing::WithParamInterface<WallCase> {};

TEST_P(DrivenIntoWall, StopsAtItsFaceAndNeverPassesThrough) {
    auto [speed, thickness] = GetParam();
    Ground();
    SceneNode* bike = Bike({0, 0.5f, 0});
    auto* driver = bike->AddComponent<Driver>();
    // Adding half the thickness to the centre keeps the near face at x = 6 for every wall: one 0.1
    // thick is centred at 6.05 and spans 6 to 6.1.
    SceneNode* wall = BoxNode("Wall", {6 + thickness / 2, 1, 0}, {thickness, 2, 20});
    wall->tag = "Wall";
    const float face = 6;
    Steps(5);  // settle on the ground
    driver->velocity = {speed, 0, 0};

    // Time to travel 8 units, though the front meets the wall after 5.5, plus one second pressed
    // against it. At 30 units/s that is 13 + 50 = 63 steps.
    Steps(int(8 / speed / FrameClock::FixedDeltaTime) + 50);

    // Takes the furthest point over all recorded positions, not just the last, so a body that sank
    // into the wall and was pushed back out still fails. The 0.5 is half the box's width.
    float front = 0;
    for (Vec3 p : driver->positions) front = std::max(front, p.x + 0.5f);
    EXPECT_LE(front, face + 0.02f) << "the body went into the wall";
    Vec3 end = bike->GetTransform().Position();
    EXPECT_NEAR(end.x + 0.5f, face, 0.05f) << "the body stopped short of the wall";
    EXPECT_NEAR(end.y, 0.5f, 0.05f);
    EXPECT_NEAR(end.z, 0, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(GameSpeeds, DrivenIntoWall,
                         ::testing::Values(WallCase{5, 1}, WallCase{5, 0.1f}, WallCase{15, 0.1f},
                                           WallCase{30, 1}, WallCase{30, 0.1f}));

TEST_F(BodyTest, MovesAtTheAskedSpeedOverTheGround) {
    Ground();
    SceneNode* bike = Bike({0, 0.5f, 0});
    Steps(5);
    auto* driver = bike->AddComponent<Driver>();
    driver->velocity = {0, 0, 5};
    Steps(50);  // one second
    Vec3 p = bike->GetTransform().Position();
    EXPECT_NEAR(p.z, 5, 0.03f);
    EXPECT_NEAR(p.x, 0, 1e-3f);
    // The move leaves no speed behind: the body stops with its driver.
    driver->velocity = {};
    Steps(10);
    // Accepts from 0.01 behind to 0.21 ahead of where the driver let go. One step at 5 units/s is
    // 0.1, so about two steps of carry-over pass but continued coasting does not.
    EXPECT_NEAR(bike->GetTransform().Position().z, p.z + 0.1f, 0.11f);
    EXPECT_LT(bike->GetComponent<Rigidbody>()->Velocity().Length(), 0.05f);
}

TEST_F(BodyTest, DrivesAcrossTheSeamOfTwoGroundTiles) {
    // Tiles 2 wide centred on 0, 2, 4 and 6 form a floor from -1 to 7 with its top at height 0 and
    // seams at 1, 3 and 5. A box catching on an inner edge would end short of x = 5.
    for (int i = 0; i < 4; ++i) BoxNode("Tile", {i * 2.0f, -0.5f, 0}, {2, 1, 2});
    SceneNode* bike = Bike({0, 0.5f, 0});
    Steps(20);
    auto* driver = bike->AddComponent<Driver>();
    driver->velocity = {5, 0, 0};
    Steps(50);
    EXPECT_NEAR(bike->GetTransform().Position().x, 5, 0.05f);
}

TEST_F(BodyTest, DrivenAslantIntoAWallSlidesAlongIt) {
    Ground();
    BoxNode("Wall", {6.5f, 1, 0}, {1, 2, 40})->tag = "Wall";
    SceneNode* bike = Bike({0, 0.5f, 0});
    Steps(5);
    auto* driver = bike->AddComponent<Driver>();
    driver->velocity = {5, 0, 5};
    // Two seconds at 5 units/s along z would give 10 with no loss, so the 9.5 below leaves little
    // room for the wall to slow the slide. The wall runs to z = 20, so its end is not reached.
    Steps(100);
    Vec3 p = bike->GetTransform().Position();
    EXPECT_NEAR(p.x + 0.5f, 6, 0.05f);
    EXPECT_GT(p.z, 9.5f);
}

TEST_F(BodyTest, GravityDropsABodyOntoTheGroundWhereItRests) {
    Ground();
    SceneNode* crate = Bike({0, 3, 0});
    Steps(100);
    EXPECT_NEAR(crate->GetTransform().Position().y, 0.5f, 0.03f);
    EXPECT_LT(crate->GetComponent<Rigidbody>()->Velocity().Length(), 0.05f);
}

// The world's contact pools are sized for a few bodies; a crowd that needs more contacts
// than they hold still lands and rests, each body on the ground where it fell.
TEST_F(BodyTest, MoreRestingBodiesThanThePoolsHoldAllLandAndRest) {
    Ground();
    std::vector<Rigidbody*> crowd;
    for (int i = 0; i < 400; ++i) {
        // Lays out 20 rows of 20, 3 units apart, which leaves gaps of 2 between the unit boxes so
        // they do not touch. Box 45 is column 5 of row 2, at x = -15 and z = -24.
        Vec3 at{float(i % 20) * 3 - 30, 2, float(i / 20) * 3 - 30};
        crowd.push_back(Body(BoxNode("Crate" + std::to_string(i), at, {1, 1, 1}), true));
    }
    Steps(150);
    for (size_t i = 0; i < crowd.size(); ++i) {
        SCOPED_TRACE(i);
        Vec3 p = crowd[i]->Position();
        EXPECT_NEAR(p.y, 0.5f, 0.05f);
        EXPECT_NEAR(p.x, float(i % 20) * 3 - 30, 0.05f);
    }
}

struct FreezeCase {
    bool freezeY;
    bool turns;
    friend void PrintTo(const FreezeCase& c, std::ostream* os) {
        *os << (c.freezeY ? "frozen" : "free") << " about y";
    }
};
struct FrozenAxis : BodyTest, ::testing::WithParamInterface<FreezeCase> {};

TEST_P(FrozenAxis, DecidesWhetherASpinTurnsTheBody) {
    SceneNode* n = BoxNode("Top", {0, 0, 0}, {1, 1, 1});
    auto* rb = Body(n);
    rb->freezeRotationY = GetParam().freezeY;
    rb->SetAngularVelocity({0, 3, 0});
    Steps(10);
    // Compared in degrees: 3 radians a second for ten steps, or 0.2 s, is 0.6 radians, about 34.4
    // degrees.
    float turned = Quat::Angle(n->GetTransform().Rotation(), Quat::Identity());
    if (GetParam().turns)
        EXPECT_NEAR(turned, 3 * 0.2f * Rad2Deg, 1.0f);
    else
        EXPECT_LT(turned, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Axes, FrozenAxis,
                         ::testing::Values(FreezeCase{true, false}, FreezeCase{false, true}));

TEST_F(BodyTest, VelocityCarriesTheBodyAndMovingTheNodeTeleportsIt) {
    SceneNode* n = BoxNode("Puck", {0, 0, 0}, {1, 1, 1});
    auto* rb = Body(n);
    rb->SetVelocity({3, 0, 0});
    Steps(50);
    EXPECT_NEAR(n->GetTransform().Position().x, 3, 0.01f);
    EXPECT_NEAR(rb->Velocity().x, 3, 1e-4f);

    // No step runs before the next check, so the body has to take up the node's new place when it
    // is read. The velocity survives the teleport, and one step then adds 3 * 0.02 = 0.06.
    n->GetTransform().SetPosition({10, 0, 5});
    EXPECT_NEAR(rb->Position().x, 10, 1e-5f) << "the moved node is newer than the body";
    Steps(1);
    EXPECT_NEAR(n->GetTransform().Position().x, 10.06f, 1e-3f);
    EXPECT_NEAR(n->GetTransform().Position().z, 5, 1e-4f);
    EXPECT_NEAR(rb->Velocity().x, 3, 1e-4f);
}

TEST_F(BodyTest, RotationIsSetAtOnceAndMoveRotationTurnsInTheStep) {
    SceneNode* n = BoxNode("Bike", {0, 0, 0}, {1, 1, 1});
    auto* rb = Body(n);
    Quat quarter = Quat::Euler(0, 90, 0);
    rb->SetRotation(quarter);
    EXPECT_TRUE(rb->Rotation() == quarter);
    EXPECT_TRUE(n->GetTransform().Rotation() == quarter);
    // MoveRotation only asks for the turn: the body still reads as a quarter turn until the next
    // step carries it out.
    rb->MoveRotation(Quat::Identity());
    EXPECT_TRUE(rb->Rotation() == quarter);
    Steps(1);
    EXPECT_TRUE(n->GetTransform().Rotation() == Quat::Identity());
}

TEST_F(BodyTest, KinematicBodyFollowsItsMovesAndIgnoresWalls) {
    BoxNode("Wall", {3, 0, 0}, {1, 4, 4});
    SceneNode* n = BoxNode("Lift", {0, 0, 0}, {1, 1, 1});
    auto* rb = Body(n, true);
    rb->isKinematic = true;
    // The wall spans x from 2.5 to 3.5, squarely in the way, yet a single step has to bring the
    // body all the way to 5.
    rb->MovePosition({5, 0, 0});
    Steps(1);
    EXPECT_NEAR(n->GetTransform().Position().x, 5, 1e-5f);
    Steps(10);
    EXPECT_NEAR(n->GetTransform().Position().y, 0, 1e-5f) << "gravity does not move it";
}

TEST_F(BodyTest, DisablingTheBodyLeavesItsColliderStaticWhereItIs) {
    SceneNode* n = BoxNode("Crate", {0, 5, 0}, {1, 1, 1});
    auto* rb = Body(n, true);
    Steps(10);
    float y = n->GetTransform().Position().y;
    EXPECT_LT(y, 5);
    rb->SetEnabled(false);
    Steps(10);
    EXPECT_EQ(n->GetTransform().Position().y, y);
    RaycastHit hit;
    // The ray comes straight down onto the crate's top face, half a unit above its centre. A hit
    // with no rigidbody shows that the collider stayed in the world without its body.
    ASSERT_TRUE(Physics::Raycast({0, 20, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, y + 0.5f, 1e-3f);
    EXPECT_EQ(hit.rigidbody, nullptr);
    rb->SetEnabled(true);
    Steps(10);
    EXPECT_LT(n->GetTransform().Position().y, y);
}

TEST_F(BodyTest, ComponentsAreRegisteredAndCopiedWithTheirFields) {
    RegisterPhysicsComponents();
    for (auto* name :
         {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "PlaneCollider"})
        EXPECT_TRUE(ComponentRegistry::Has(name)) << name;

    // The fields get distinct values, and rotation is frozen about x and z but not y, so a field
    // that was skipped or mixed up in the copy shows below.
    SceneNode* original = Node("Original", {0, 0, 0});
    original->SetActive(false);
    auto* box = Box(original, {2, 3, 4}, true);
    box->center = {0, 1, 0};
    auto* capsule = original->AddComponent<CapsuleCollider>();
    capsule->radius = 0.25f;
    capsule->height = 3;
    capsule->direction = CapsuleDirection::Z;
    auto* sphere = original->AddComponent<SphereCollider>();
    sphere->radius = 2;
    auto* plane = original->AddComponent<PlaneCollider>();
    plane->size = {7, 8};
    auto* rb = original->AddComponent<Rigidbody>();
    rb->mass = 3;
    rb->isKinematic = true;
    rb->useGravity = false;
    rb->freezeRotationX = rb->freezeRotationZ = true;

    SceneNode* copy = scene.Instantiate(*original);
    auto* box2 = copy->GetComponent<BoxCollider>();
    auto* capsule2 = copy->GetComponent<CapsuleCollider>();
    auto* rb2 = copy->GetComponent<Rigidbody>();
    ASSERT_TRUE(box2 && capsule2 && rb2);
    EXPECT_EQ(box2->size, (Vec3{2, 3, 4}));
    EXPECT_EQ(box2->center, (Vec3{0, 1, 0}));
    EXPECT_TRUE(box2->isTrigger);
    EXPECT_EQ(capsule2->radius, 0.25f);
    EXPECT_EQ(capsule2->height, 3);
    EXPECT_EQ(capsule2->direction, CapsuleDirection::Z);
    EXPECT_EQ(copy->GetComponent<SphereCollider>()->radius, 2);
    EXPECT_EQ(copy->GetComponent<PlaneCollider>()->size, (Vec2{7, 8}));
    EXPECT_EQ(rb2->mass, 3);
    EXPECT_TRUE(rb2->isKinematic);
    EXPECT_FALSE(rb2->useGravity);
    EXPECT_TRUE(rb2->freezeRotationX && !rb2->freezeRotationY && rb2->freezeRotationZ);
}

}  // namespace
