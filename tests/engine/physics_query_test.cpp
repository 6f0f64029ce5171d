/*
 * Puts rays, segments, box sweeps and box overlaps to small scenes whose answers can be worked out
 * by hand. Each test places nodes through the fixture, asks a Physics query, and compares names,
 * distances, points or normals with the arithmetic of the layout. A collider's size is its full
 * edge length, while the sweeps and overlaps take half extents, so the expected numbers mix the
 * two. Many tests query straight after a change to prove it is seen without a step; others run
 * Steps first where a frame has to pass, as for a destroyed node. Names are sorted before
 * comparing unless the order is itself under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/engine/physics_fixture.h"

namespace {

struct QueryTest : PhysicsFixture {
    // Keeps the order of the hits, so a test can compare it directly to check nearest first, or
    // sort it when only membership matters.
    static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
        std::vector<std::string> out;
        for (auto& h : hits) out.push_back(h.node->name);
        return out;
    }
};

TEST_F(QueryTest, RayReportsTheClosestColliderWithPointNormalAndDistance) {
    int walls = Layers::Define("Walls");
    SceneNode* near = BoxNode("Near", {5, 0, 0}, {1, 4, 4});
    near->tag = "Wall";
    near->layer = walls;
    BoxNode("Far", {10, 0, 0}, {1, 4, 4});

    RaycastHit hit;
    // The direction has length 2 on purpose: distance must still come back in world units. The
    // near face lies at 5 - 0.5 = 4.5; a distance counted in lengths of the direction would read
    // 2.25.
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {2, 0, 0}, hit));
    EXPECT_EQ(hit.node, near);
    EXPECT_EQ(hit.node->tag, "Wall");
    EXPECT_EQ(hit.collider, near->GetComponent<BoxCollider>());
    // The wall has a collider but no Rigidbody on its node, so the hit names no body.
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.point.x, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 1, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-4f);
}

TEST_F(QueryTest, RaysKeepToTheirLayerMaskLengthAndTriggerChoice) {
    int walls = Layers::Define("Walls");
    BoxNode("Near", {5, 0, 0}, {1, 4, 4})->layer = walls;
    BoxNode("Sensor", {3, 0, 0}, {1, 4, 4}, true);
    BoxNode("Far", {10, 0, 0}, {1, 4, 4});
    // The complement keeps every layer but Walls, including the Default layer that Sensor and Far
    // stay on.
    uint32_t all = Layers::AllMask, notWalls = ~Layers::GetMask({"Walls"});
    struct Case {
        uint32_t mask;
        float maxDistance;
        TriggerQuery triggers;
        const char* expected;  // nullptr: no hit
    };
    // The front faces along x are Sensor at 2.5, Near at 4.5 and Far at 9.5. A length of 2.4
    // therefore ends 0.1 before the first of them, and 9.0 ends 0.5 before Far once the mask drops
    // Near and the trigger choice drops Sensor. A mask of 0 selects no layer, so even an endless
    // ray meets nothing.
    const Case cases[] = {
        {all, Physics::Infinity, TriggerQuery::Collide, "Sensor"},
        {all, Physics::Infinity, TriggerQuery::Ignore, "Near"},
        {notWalls, Physics::Infinity, TriggerQuery::Ignore, "Far"},
        {Layers::GetMask({"Walls"}), Physics::Infinity, TriggerQuery::Collide, "Near"},
        {all, 2.4f, TriggerQuery::Collide, nullptr},
        {notWalls, 9.0f, TriggerQuery::Ignore, nullptr},
        {0, Physics::Infinity, TriggerQuery::Collide, nullptr},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = Physics::Raycast({0, 0, 0}, {1, 0, 0}, c.maxDistance, c.mask, hit, c.triggers);
        if (!c.expected) {
            EXPECT_FALSE(got) << "mask " << c.mask << " length " << c.maxDistance;
            // After a miss there is no node to look at, and a null expected name must not reach
            // the string comparison below.
            continue;
        }
        ASSERT_TRUE(got) << c.expected;
        EXPECT_EQ(hit.node->name, c.expected);
    }
}

TEST_F(QueryTest, DefaultRayLayersLeaveOutTheIgnoreRaycastLayer) {
    Layers::SetName(2, "Ignore Raycast");
    // Hidden's face at 2.5 is nearer than Seen's at 5.5, so Seen can be the answer only if the
    // layer is left out. The layer name is global state; the fixture's destructor resets it for
    // the next test.
    BoxNode("Hidden", {3, 0, 0}, {1, 1, 1})->layer = 2;
    BoxNode("Seen", {6, 0, 0}, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.node->name, "Seen");
}

TEST_F(QueryTest, ARayStartingInsideAColliderPassesOutOfIt) {
    SceneNode* box = BoxNode("Box", {0, 0, 0}, {1, 1, 1});
    SceneNode* ball = Node("Ball", {0, 0, 3});
    ball->AddComponent<SphereCollider>();
    SceneNode* pill = Node("Pill", {0, 0, 6});
    // Lays the long axis of the capsule along the ray, so the ray leaves through its rounded end.
    pill->AddComponent<CapsuleCollider>()->direction = CapsuleDirection::Z;
    SceneNode* body = BoxNode("Body", {0, 0, 9}, {1, 1, 1});
    Body(body);
    // The last start, at z = 9, has no other shape ahead of it. Without this wall its ray would
    // miss and the assertion that something is hit would fail.
    BoxNode("Wall", {0, 0, 20}, {4, 4, 1});
    for (SceneNode* start : {box, ball, pill, body}) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(start->GetTransform().Position(), {0, 0, 1}, hit));
        EXPECT_NE(hit.node, start) << start->name;
    }
}

// A ball, and a body made of two boxes (one a sensor) with a capsule body beyond: rays
// meet each part at its surface, with its own collider, body and normal.
TEST_F(QueryTest, RaysMeetBallsAndEachPartOfABody) {
    SceneNode* ball = Node("Ball", {5, 0, 0});
    ball->AddComponent<SphereCollider>()->radius = 1;
    SceneNode* cart = Node("Cart", {0, 0, 10});
    Rigidbody* cartBody = Body(cart);
    // Child positions are local to the cart at z = 10. In the world Front spans z 8 to 10, Sensor
    // 6 to 8 and Back 10 to 12, so the three touch face to face.
    BoxNode("Front", {0, 0, -1}, {2, 2, 2}, false, cart);
    BoxNode("Sensor", {0, 0, -3}, {2, 2, 2}, true, cart);
    BoxNode("Back", {0, 0, 1}, {2, 2, 2}, false, cart);
    SceneNode* pill = Node("Pill", {0, 0, 20});
    pill->AddComponent<CapsuleCollider>();
    Body(pill);
    Steps(1);
    struct Case {
        Vec3 origin, direction;
        TriggerQuery triggers;
        const char* expected;
        float distance;
        Vec3 normal;
    };
    // Distances follow from the spans: from z = 0 the sensor's face is 6 away and Front's 8, and
    // from z = 15 backwards Back's far face is 15 - 12 = 3 away. The ball of radius 1 at x = 5 is
    // met at 4 from the side and, from y = 3, after 2 from above. The pill at z = 20 is met at
    // 19.5, which is 7.5 from z = 12.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, TriggerQuery::Collide, "Ball", 4, {-1, 0, 0}},
        {{5, 3, 0}, {0, -1, 0}, TriggerQuery::Collide, "Ball", 2, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 1}, TriggerQuery::Collide, "Sensor", 6, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 1}, TriggerQuery::Ignore, "Front", 8, {0, 0, -1}},
        {{0, 0, 15}, {0, 0, -1}, TriggerQuery::Ignore, "Back", 3, {0, 0, 1}},
        // Starting inside the front box: the next part along is met.
        {{0, 0, 9}, {0, 0, 1}, TriggerQuery::Ignore, "Back", 1, {0, 0, -1}},
        {{0, 0, 12}, {0, 0, 1}, TriggerQuery::Ignore, "Pill", 7.5f, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, 100, Layers::AllMask, hit, c.triggers));
        EXPECT_EQ(hit.node->name, c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(Vec3::Distance(hit.normal, c.normal), 0, 1e-2f);
        // The boxes sit on child nodes without a Rigidbody of their own, yet a hit on one must
        // name the cart's body. The ball belongs to no body.
        Rigidbody* body = hit.node == ball   ? nullptr
                          : hit.node == pill ? pill->GetComponent<Rigidbody>()
                                             : cartBody;
        EXPECT_EQ(hit.rigidbody, body);
    }
    // The same line asked as a segment lists all it passes, not just the closest. Sensor is
    // dropped by the trigger choice, and the ball stands 5 units to the side.
    std::vector<Collider*> found;
    Physics::CollidersOnSegment(found, {0, 0, 0}, {0, 0, 30}, Layers::AllMask,
                                TriggerQuery::Ignore);
    std::vector<std::string> names;
    for (Collider* f : found) names.push_back(f->Node().name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Back", "Front", "Pill"}));
}

TEST_F(QueryTest, AnEndlessRayHitsFarGroundAtTheExactPoint) {
    Ground();
    RaycastHit hit;
    // The direction is the unnormalised difference, and no maximum length is given. The hit lies
    // about 52.2 units along the ray, so a small error in the direction would show in the point,
    // which is held to 1e-4.
    Vec3 origin{0, 40, -30}, target{2.5f, 0, 3.5f};
    ASSERT_TRUE(Physics::Raycast(origin, target - origin, hit));
    EXPECT_NEAR(hit.point.x, 2.5f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0, 1e-4f);
    EXPECT_NEAR(hit.point.z, 3.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
}

// A turned and scaled box, a sensor and a box on another layer along the x axis.
TEST_F(QueryTest, SegmentsFindEveryColliderTheyPassThroughEitherWay) {
    SceneNode* box = BoxNode("Box", {10, 0, 0}, {1, 1, 1});
    box->GetTransform().SetEulerAngles({0, 45, 0});
    // The half extents become 2, 1 and 0.5. Turned 45 degrees about y, the box spans roughly x
    // 8.23 to 11.77, and it reaches only y = 1.
    box->GetTransform().SetLocalScale({4, 2, 1});
    BoxNode("Sensor", {20, 0, 0}, {1, 4, 4}, true);
    BoxNode("Other", {30, 0, 0}, {1, 4, 4})->layer = Layers::Define("Other");
    uint32_t all = Layers::AllMask, notOther = ~Layers::GetMask({"Other"});
    struct Case {
        Vec3 from, to;
        uint32_t mask;
        TriggerQuery triggers;
        std::vector<std::string> expected;  // sorted
    };
    // The reversed segment loses Other to the mask and Sensor to the trigger choice, leaving Box
    // alone. The one that stops at x = 8 ends about 0.23 before the box, and the crossings at 11.3
    // and 12 fall on either side of its edge near 11.77.
    const Case cases[] = {
        {{0, 0, 0}, {40, 0, 0}, all, TriggerQuery::Collide, {"Box", "Other", "Sensor"}},
        {{40, 0, 0}, {0, 0, 0}, notOther, TriggerQuery::Ignore, {"Box"}},
        {{0, 0, 0}, {8, 0, 0}, all, TriggerQuery::Collide, {}},          // stops short
        {{0, 3, 0}, {20, 3, 0}, all, TriggerQuery::Ignore, {}},          // above the box
        {{10, 0, -5}, {10, 0, 5}, all, TriggerQuery::Collide, {"Box"}},  // across
        // The turned box reaches 1.41 + 0.35 along x.
        {{11.3f, 0, -5}, {11.3f, 0, 5}, all, TriggerQuery::Collide, {"Box"}},
        {{12, 0, -5}, {12, 0, 5}, all, TriggerQuery::Collide, {}},
        // One end inside: the box holding it counts.
        {{10, 0, 0}, {0, 0, 0}, all, TriggerQuery::Collide, {"Box"}},
        {{25, 0, 0}, {20, 0, 0}, all, TriggerQuery::Collide, {"Sensor"}},
        {{5, 0, 0}, {5, 0, 0}, all, TriggerQuery::Collide, {}},  // no length
    };
    // One vector serves all cases, so the query has to replace its contents: a case expecting
    // nothing follows one that found Box and would fail if old results stayed.
    std::vector<Collider*> found;
    for (const Case& c : cases) {
        Physics::CollidersOnSegment(found, c.from, c.to, c.mask, c.triggers);
        std::vector<std::string> names;
        for (Collider* f : found) names.push_back(f->Node().name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected) << c.from.x << "," << c.from.y << "," << c.from.z << " to "
                                     << c.to.x << "," << c.to.y << "," << c.to.z;
    }
}

TEST_F(QueryTest, CollidersFollowTheirNodesAndScale) {
    SceneNode* parent = Node("Block", {0, 0, 0});
    SceneNode* box = BoxNode("Box", {5, 0, 0}, {1, 1, 1}, false, parent);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);

    // Only the parent moves, and no step runs before the query. The box must be found at 2 + 5 =
    // 7, with its face at 6.5.
    parent->GetTransform().SetPosition({2, 0, 0});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 6.5f, 1e-4f);

    // Scale multiplies the size about the centre: an edge of 4 around x = 7 puts the face at 5.
    box->GetTransform().SetLocalScale({4, 1, 1});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);

    // Size and scale combine, 2 * 4 = 8, so the face is at 7 - 4 = 3.
    box->GetComponent<BoxCollider>()->size = {2, 1, 1};
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
}

TEST_F(QueryTest, ACollidersNewParentCarriesItOnceMoved) {
    SceneNode* oldParent = Node("Old", {0, 0, 0});
    SceneNode* newParent = Node("New", {0, 0, 0});
    SceneNode* box = BoxNode("Box", {5, 0, 0}, {1, 1, 1}, false, oldParent);
    RaycastHit hit;
    // Queried before the change of parent, so the collider has already been placed in the world
    // under the old one.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    box->GetTransform().SetParent(&newParent->GetTransform());
    Steps(1);
    // Moving the old parent leaves it; moving the new one carries it.
    oldParent->GetTransform().SetPosition({0, 0, 30});
    // Had the box still followed the old parent it would now be at z = 30, and this ray along x
    // would miss it.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    // The new parent's 3 plus the local 5 puts the box at 8 and its face at 7.5.
    newParent->GetTransform().SetPosition({3, 0, 0});
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
}

// Queries skip the sync when nothing changed since the last one; each change here comes
// between two queries with nothing else moved, and must still be seen.
TEST_F(QueryTest, QueriesSeeEveryChangeSinceTheLastQuery) {
    SceneNode* car = BoxNode("Car", {0, 0, 0}, {1, 1, 1});
    Rigidbody* body = Body(car);
    BoxNode("Sensor", {0, 0, 0}, {1, 1, 1}, true, car);
    car->AddComponent<Driver>()->velocity = {10, 0, 0};
    SceneNode* wall = BoxNode("Wall", {0, 0, 20}, {1, 1, 1});
    std::vector<Collider*> found;
    // Drops a vertical line through z = 0 at the given x. The sensor is 1 wide, so it is found
    // only within 0.5 of its centre.
    auto sensorAt = [&](float x) {
        Physics::CollidersOnSegment(found, {x, 5, 0}, {x, -5, 0}, Layers::AllMask,
                                    TriggerQuery::Collide);
        for (Collider* c : found)
            if (c->Node().name == "Sensor") return true;
        return false;
    };
    RaycastHit hit;
    // Brings the queries up to date first, so each change below really falls between two queries.
    ASSERT_TRUE(Physics::Raycast({0, 0, 10}, {0, 0, 1}, hit));
    // The step moves the body and its trigger: queries find the trigger where it went.
    Steps(5);
    float x = body->Position().x;
    // Half the sensor's width is 0.5. Had the body gone no further, the line at x = 0 would still
    // touch the sensor and could not tell a stale position from a new one.
    ASSERT_GT(x, 0.5f);
    EXPECT_TRUE(sensorAt(x));
    EXPECT_FALSE(sensorAt(0));
    // A shape field written, nothing moved.
    wall->GetComponent<BoxCollider>()->size = {1, 1, 5};
    // The wall is now 5 deep around z = 20, so its face moves from 19.5 to 17.5, which is 7.5 from
    // the ray's start.
    ASSERT_TRUE(Physics::Raycast({0, 0, 10}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
    // A collider turned off, and on again.
    wall->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 10}, {0, 0, 1}, hit));
    wall->GetComponent<BoxCollider>()->SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 10}, {0, 0, 1}, hit));
    // A body setting changed: a kinematic body is no longer moved by its velocity.
    body->isKinematic = true;
    EXPECT_TRUE(sensorAt(body->Position().x));
    // With no velocity the Driver skips MovePosition, so the following steps run without it
    // pushing the body.
    car->GetComponent<Driver>()->velocity = {};
    Steps(2);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_TRUE(sensorAt(body->Position().x));
}

TEST_F(QueryTest, InactiveAndDestroyedNodesAreNotFound) {
    SceneNode* box = BoxNode("Box", {5, 0, 0}, {1, 1, 1});
    RaycastHit hit;
    box->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    // Moved while inactive: once active again the box has to be found at 8, not where it was when
    // it was switched off.
    box->GetTransform().SetPosition({8, 0, 0});
    box->SetActive(true);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);

    // Destruction waits for the end of the frame, so a query in the same frame still finds the
    // box. The step after it runs that frame out.
    Destroy(box);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit)) << "gone at the end of the frame";
    Steps(1);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
}

// The placement manager clears a cell this way: a unit cube standing on the
// cell, swept up by one unit, on the "Nature" layer only.
TEST_F(QueryTest, BoxSweepReportsWhatItStartsInAndPassesButNothingBeyond) {
    int nature = Layers::Define("Nature");
    // Size is the full edge of a cube, so each tree reaches size / 2 from the position given.
    auto tree = [&](const std::string& name, Vec3 at, float size) {
        SceneNode* n = BoxNode(name, at, {size, size, size});
        n->layer = nature;
        return n;
    };
    tree("Inside", {3, 0.5f, 4}, 0.3f);                 // wholly inside the start box
    tree("Crossing", {3.5f, 0.2f, 4}, 0.4f);            // straddles the start box's side
    tree("Above", {3, 1.8f, 4}, 0.6f);                  // met on the way up
    tree("Beyond", {3, 2.4f, 4}, 0.6f);                 // starts 0.1 past the end of the sweep
    tree("Neighbour", {4, 0.5f, 4}, 0.6f);              // next cell, 0.2 away
    BoxNode("Rock", {3, 0.5f, 4}, {0.2f, 0.2f, 0.2f});  // Default layer

    // The start box spans x 2.5 to 3.5, y 0 to 1 and z 3.5 to 4.5, and its top travels from 1 to
    // 2. Above begins at 1.8 - 0.3 = 1.5 and is met after 0.5; Beyond begins at 2.1. Rock sits
    // inside the start box, so only the mask can keep it out.
    auto hits = Physics::BoxCastAll({3, 0.5f, 4}, {0.5f, 0.5f, 0.5f}, {0, 1, 0}, Quat::Identity(),
                                    1.0f, Layers::GetMask({"Nature"}));
    auto names = Names(hits);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Above", "Crossing", "Inside"}));
    for (auto& h : hits) {
        if (h.node->name == "Above") {
            EXPECT_NEAR(h.distance, 0.5f, 0.02f);
        } else {
            // What the box touches before it moves is reported at exactly 0, so no tolerance is
            // used. The swept hit above gets a looser one than the rays do.
            EXPECT_EQ(h.distance, 0) << h.node->name;
        }
    }
}

TEST_F(QueryTest, BoxSweepReportsEachColliderOnceNearestFirst) {
    // Created in neither distance nor reverse order, so a list in order of creation would not
    // pass.
    BoxNode("Second", {0, 0, 6}, {1, 1, 1});
    BoxNode("First", {0, 0, 3}, {1, 1, 1});
    BoxNode("Long", {0, 0, 4}, {1, 1, 10});  // touched from the start to the end
    auto hits = Physics::BoxCastAll({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 1});
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Long", "First", "Second"}));
    // The name check above does not stop the test when it fails; this one does, before the list is
    // indexed.
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].distance, 0);
    // Distance is the travel of the box, not of its centre to the surface: First's face at 2.5
    // less the half extent 0.5 gives 2, and Second's 5.5 gives 5.
    EXPECT_NEAR(hits[1].distance, 2.0f, 0.02f);
    EXPECT_NEAR(hits[2].distance, 5.0f, 0.02f);
}

TEST_F(QueryTest, OverlapBoxFindsWhatTheBoxTouches) {
    BoxNode("In", {0, 0, 0}, {1, 1, 1});
    BoxNode("Edge", {1.4f, 0, 0}, {1, 1, 1});
    BoxNode("Out", {3, 0, 0}, {1, 1, 1});
    // Half extents of 1 cover x from -1 to 1. Edge starts at 0.9 and overlaps by 0.1; taken as
    // full edges, the box would end at 0.5 and miss it.
    auto found = Physics::OverlapBox({0, 0, 0}, {1, 1, 1});
    std::vector<std::string> names;
    for (Collider* c : found) names.push_back(c->Node().name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Edge", "In"}));
}

// Asking about one collider gives what the overlap of all says of it: statics, a sensor,
// a part of a body, a sensor riding on a body, and colliders out of the world.
TEST_F(QueryTest, ABoxOverlapsOneColliderExactlyWhenTheOverlapOfAllFindsIt) {
    std::vector<Collider*> colliders;
    colliders.push_back(BoxNode("In", {0, 0, 0}, {1, 1, 1})->GetComponent<Collider>());
    colliders.push_back(BoxNode("Edge", {1.4f, 0, 0}, {1, 1, 1})->GetComponent<Collider>());
    colliders.push_back(BoxNode("Out", {3, 0, 0}, {1, 1, 1})->GetComponent<Collider>());
    colliders.push_back(BoxNode("Sensor", {0, 1.2f, 0}, {1, 1, 1}, true)->GetComponent<Collider>());
    SceneNode* cart = Node("Cart", {0, 0, 1.6f});
    Body(cart);
    colliders.push_back(Box(cart, {1, 1, 1}));
    colliders.push_back(
        BoxNode("Rider", {0, 0, 3}, {1, 1, 1}, true, cart)->GetComponent<Collider>());
    // Stands exactly where the first box is asked about, so only its being inactive can keep it
    // out of both answers.
    SceneNode* off = BoxNode("Off", {0, 0, 0}, {1, 1, 1});
    off->SetActive(false);
    colliders.push_back(off->GetComponent<Collider>());
    Steps(1);
    // Between them the four places touch every active collider: In, Edge and Sensor at the origin,
    // the cart's own box at z = 2, Edge and Out at x = 2.5, and Rider, at z = 3 + 1.6 = 4.6 in the
    // world, from z = 4.2.
    for (Vec3 at : {Vec3{0, 0, 0}, Vec3{0, 0, 2}, Vec3{2.5f, 0, 0}, Vec3{0, 0, 4.2f}}) {
        auto all = Physics::OverlapBox(at, {1, 1, 1});
        int found = 0;
        for (Collider* c : colliders) {
            bool listed = std::find(all.begin(), all.end(), c) != all.end();
            EXPECT_EQ(Physics::BoxOverlaps(*c, at, {1, 1, 1}), listed)
                << c->Node().name << " at " << at.x << "," << at.y << "," << at.z;
            found += listed;
        }
        // Two queries that both found nothing would agree as well, so each place must find at
        // least one collider for the comparison to mean something.
        EXPECT_GT(found, 0) << at.x << "," << at.y << "," << at.z;
    }
}

}  // namespace
