// A shortlist of the colliders around a region answers every segment as the world itself
// does (the same colliders, in the same order), for segments inside its box and outside it,
// with a filter, and after the world changed under it without a new gathering.
#include <algorithm>
#include <cmath>
#include <random>

#include "engine/physics/segment_shortlist.h"
#include "tests/engine/physics_fixture.h"

namespace {

struct ShortlistTest : PhysicsFixture {
    std::mt19937 rng{20270102};
    std::vector<SceneNode*> walls;
    Rigidbody* body = nullptr;

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    // A street of boxes (some turned, some tagged as buildings), a ball, a capsule (which the
    // exact segment tests leave to the library's ray), a trigger, the ground, and a body of
    // two boxes with a trigger riding on it.
    void BuildCity() {
        for (int i = 0; i < 60; ++i) {
            Vec3 size{Uniform(0.5f, 8), Uniform(0.5f, 10), Uniform(0.5f, 8)};
            SceneNode* n = BoxNode("Box" + std::to_string(i),
                                   {Uniform(-40, 40), size.y / 2, Uniform(-40, 40)}, size);
            if (i % 3 == 0) n->GetTransform().SetRotation(Quat::Euler({0, Uniform(0, 90), 0}));
            if (i % 2 == 0) n->tag = "Wall";
            walls.push_back(n);
        }
        Node("Ball", {3, 2, 3})->AddComponent<SphereCollider>()->radius = 1.5f;
        auto* capsule = Node("Pillar", {-3, 2, -3})->AddComponent<CapsuleCollider>();
        capsule->radius = 0.8f;
        capsule->height = 4;
        BoxNode("Zone", {0, 1, 8}, {6, 2, 6}, true);
        BoxNode("Ground", {0, -0.5f, 0}, {200, 1, 200});
        SceneNode* bike = Node("Bike", {0, 0.5f, 0});
        body = Body(bike);
        BoxNode("Front", {0, 0, 0.6f}, {0.5f, 0.8f, 1}, false, bike);
        BoxNode("Back", {0, 0, -0.6f}, {0.5f, 0.8f, 1}, false, bike)->tag = "Wall";
        BoxNode("Reach", {0, 0, 0}, {2, 2, 2}, true, bike);
        Steps(1);
    }

    static std::vector<std::string> Names(const std::vector<Collider*>& found) {
        std::vector<std::string> out;
        for (const Collider* c : found) out.push_back(c->Node().name);
        return out;
    }

    // What the world reports, less what `keep` leaves out.
    static std::vector<std::string> WorldAnswer(Vec3 a, Vec3 b, TriggerQuery triggers,
                                                SegmentShortlist::Keep keep) {
        std::vector<Collider*> found;
        Physics::CollidersOnSegment(found, a, b, Layers::AllMask, triggers);
        if (keep) std::erase_if(found, [keep](const Collider* c) { return !keep(*c); });
        return Names(found);
    }

    // Segments mostly inside the box from (-15, -6, -15) to (15, 12, 15), some leaving it.
    std::pair<Vec3, Vec3> Segment(int i) {
        auto inside = [&] { return Vec3{Uniform(-15, 15), Uniform(-6, 12), Uniform(-15, 15)}; };
        Vec3 a = inside();
        if (i % 7 == 0) return {a, {Uniform(-60, 60), Uniform(-6, 30), Uniform(-60, 60)}};
        if (i % 5 == 0) return {a, {0, 0.8f, 0}};  // ending at the body, as a camera's line does
        return {a, inside()};
    }

    // Many segments asked of the shortlist and of the world; returns how many met something.
    int ExpectSameAnswers(SegmentShortlist& list, TriggerQuery triggers,
                          SegmentShortlist::Keep keep, int count) {
        std::vector<Collider*> found;
        int met = 0;
        for (int i = 0; i < count; ++i) {
            auto [a, b] = Segment(i);
            list.OnSegment(found, a, b);
            std::vector<std::string> want = WorldAnswer(a, b, triggers, keep);
            met += int(!want.empty());
            EXPECT_EQ(Names(found), want) << "segment " << i << " from " << a.x << "," << a.y << ","
                                          << a.z << " to " << b.x << "," << b.y << "," << b.z;
        }
        return met;
    }
};

bool IsWall(const Collider& c) {
    return c.Node().tag == "Wall";
}

TEST_F(ShortlistTest, AnswersEverySegmentAsTheWorldDoes) {
    BuildCity();
    struct Case {
        TriggerQuery triggers;
        SegmentShortlist::Keep keep;
    };
    for (Case c : {Case{TriggerQuery::Collide, nullptr}, Case{TriggerQuery::Ignore, nullptr},
                   Case{TriggerQuery::Ignore, IsWall}}) {
        SCOPED_TRACE(c.keep                               ? "walls only"
                     : c.triggers == TriggerQuery::Ignore ? "no triggers"
                                                          : "all");
        SegmentShortlist list;
        list.Gather({15, 12, 15}, {-15, -6, -15}, Layers::AllMask, c.triggers, c.keep);
        EXPECT_GT(list.Size(), 0u);
        EXPECT_GT(ExpectSameAnswers(list, c.triggers, c.keep, 400), 100);
    }
    // The filter takes out what the caller does not ask about at the gathering already.
    SegmentShortlist all, buildings;
    all.Gather({-15, -6, -15}, {15, 12, 15}, Layers::AllMask, TriggerQuery::Ignore);
    buildings.Gather({-15, -6, -15}, {15, 12, 15}, Layers::AllMask, TriggerQuery::Ignore, IsWall);
    EXPECT_LT(buildings.Size(), all.Size());
}

// A box the shortlist says no collider can meet holds no segment that meets one; a box it
// cannot answer for (leaving the gathered one) is never cleared.
TEST_F(ShortlistTest, BoxesClearedAtOnceHoldNothingToMeet) {
    BuildCity();
    SegmentShortlist list;
    list.Gather({-15, -6, -15}, {15, 12, 15}, Layers::AllMask, TriggerQuery::Ignore, IsWall);
    int cleared = 0;
    std::vector<Collider*> found;
    for (int i = 0; i < 200; ++i) {
        Vec3 a{Uniform(-15, 13), Uniform(-6, 10), Uniform(-15, 13)};
        Vec3 b = a + Vec3{Uniform(0, 2), Uniform(0, 2), Uniform(0, 2)};
        if (list.MayMeet(a, b)) continue;
        ++cleared;
        for (int k = 0; k < 10; ++k) {
            Vec3 from{Uniform(a.x, b.x), Uniform(a.y, b.y), Uniform(a.z, b.z)};
            Vec3 to{Uniform(a.x, b.x), Uniform(a.y, b.y), Uniform(a.z, b.z)};
            EXPECT_EQ(WorldAnswer(from, to, TriggerQuery::Ignore, IsWall),
                      std::vector<std::string>{});
        }
    }
    EXPECT_GT(cleared, 20);
    EXPECT_TRUE(list.MayMeet({-20, 0, 0}, {-14, 1, 1}));
}

// Gathered with room to spare, a later gathering inside that room keeps it, through steps of
// the body when no collider of it is asked about, and not past a wall that moved.
TEST_F(ShortlistTest, AGatheringWithRoomToSpareServesTheNextOnesWhileTheWorldHolds) {
    BuildCity();
    scene.FindPath("Bike/Back")->tag = "Untagged";  // no part of the body is a building now
    SegmentShortlist list;
    list.Gather({-12, -6, -12}, {12, 12, 12}, Layers::AllMask, TriggerQuery::Ignore, IsWall, 3);
    size_t gathered = list.Size();
    for (int step = 0; step < 5; ++step) {
        body->MovePosition({0.5f * float(step), 0.5f, 0});
        Steps(1);
        list.Gather({-12 + step * 0.5f, -6, -12}, {12 + step * 0.5f, 12, 12}, Layers::AllMask,
                    TriggerQuery::Ignore, IsWall, 3);
        EXPECT_EQ(list.Size(), gathered);
        ExpectSameAnswers(list, TriggerQuery::Ignore, IsWall, 60);
    }
    // A building moved into the box (with no step): the next gathering takes it in.
    SceneNode* far = nullptr;
    for (SceneNode* n : walls)
        if (n->tag == "Wall" && std::fabs(n->GetTransform().Position().x) > 30) far = n;
    ASSERT_NE(far, nullptr);
    far->GetTransform().SetPosition({0, 11, 0});
    list.Gather({-12, -6, -12}, {12, 12, 12}, Layers::AllMask, TriggerQuery::Ignore, IsWall, 3);
    std::vector<Collider*> found;
    list.OnSegment(found, {0, 11, -14}, {0, 11, 14});
    EXPECT_EQ(Names(found), WorldAnswer({0, 11, -14}, {0, 11, 14}, TriggerQuery::Ignore, IsWall));
    EXPECT_NE(std::find(found.begin(), found.end(), far->GetComponent<Collider>()), found.end());
    ExpectSameAnswers(list, TriggerQuery::Ignore, IsWall, 100);
}

TEST_F(ShortlistTest, AWorldChangedSinceTheGatheringIsAskedAgain) {
    BuildCity();
    SegmentShortlist list;
    list.Gather({-15, -6, -15}, {15, 12, 15}, Layers::AllMask, TriggerQuery::Collide);
    std::vector<Collider*> found;
    // A box moved onto a line that met nothing, with no step in between.
    Vec3 a{-14, 11, -14}, b{-14, 11, 14};
    list.OnSegment(found, a, b);
    ASSERT_TRUE(found.empty());
    walls[0]->GetTransform().SetPosition({-14, 11, 0});
    list.OnSegment(found, a, b);
    EXPECT_EQ(Names(found), std::vector<std::string>{walls[0]->name});
    // The body stepped on, a box taken away, one added: still the world's answers.
    body->MovePosition({2, 0.5f, 2});
    Destroy(walls[1]);
    BoxNode("Late", {1, 1, 1}, {1, 1, 1});
    Steps(2);
    ExpectSameAnswers(list, TriggerQuery::Collide, nullptr, 300);
}

}  // namespace
