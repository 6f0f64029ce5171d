// The static colliders' grid behind segment and ray queries: whatever the boxes do (stand,
// move a little, move far, come and go, span the whole city), a segment finds exactly the
// boxes it passes through, checked against plain geometry for many random segments.
#include <algorithm>
#include <random>
#include <set>

#include "tests/engine/physics_fixture.h"

namespace {

struct StaticGridTest : PhysicsFixture {
    std::mt19937 rng{20270101};
    std::vector<SceneNode*> boxes;

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    SceneNode* AddBox() {
        Vec3 size{Uniform(0.5f, 20), Uniform(0.5f, 12), Uniform(0.5f, 20)};
        SceneNode* n = BoxNode("Box" + std::to_string(boxes.size()),
                               {Uniform(-100, 100), size.y / 2, Uniform(-100, 100)}, size);
        boxes.push_back(n);
        return n;
    }

    // Whether the segment meets the box of the node (axis-aligned, unscaled), in doubles.
    static bool Meets(Vec3 a, Vec3 b, const SceneNode& n) {
        Vec3 c = n.GetTransform().Position();
        Vec3 half = n.GetComponent<BoxCollider>()->size.Get() * 0.5f;
        double t0 = 0, t1 = 1;
        for (int i = 0; i < 3; ++i) {
            double from = i == 0 ? a.x : i == 1 ? a.y : a.z;
            double to = i == 0 ? b.x : i == 1 ? b.y : b.z;
            double mid = i == 0 ? c.x : i == 1 ? c.y : c.z;
            double h = i == 0 ? half.x : i == 1 ? half.y : half.z;
            double d = to - from;
            if (std::fabs(d) < 1e-12) {
                if (from < mid - h || from > mid + h) return false;
                continue;
            }
            double ta = (mid - h - from) / d, tb = (mid + h - from) / d;
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            if (t0 > t1) return false;
        }
        return true;
    }

    // Random segments of every kind the game asks: long slanted ones, ones along an axis,
    // straight down, wholly outside the boxes' spread, and short ones.
    std::pair<Vec3, Vec3> Segment(int i) {
        Vec3 a{Uniform(-130, 130), Uniform(-2, 30), Uniform(-130, 130)};
        switch (i % 5) {
            case 0:
                return {a, {Uniform(-130, 130), Uniform(-2, 30), Uniform(-130, 130)}};
            case 1:
                return {a, {a.x + Uniform(-60, 60), a.y, a.z}};
            case 2:
                return {a, {a.x, -3, a.z}};
            case 3:
                return {{a.x + 400, a.y, a.z}, {a.x + 450, a.y, a.z + Uniform(-50, 50)}};
            default:
                return {a, a + Vec3{Uniform(-3, 3), Uniform(-3, 3), Uniform(-3, 3)}};
        }
    }

    void ExpectSegmentsFindExactlyWhatTheyCross(int count) {
        std::vector<Collider*> found;
        int met = 0;
        for (int i = 0; i < count; ++i) {
            auto [a, b] = Segment(i);
            Physics::CollidersOnSegment(found, a, b, Layers::AllMask);
            std::set<const SceneNode*> got, want;
            for (Collider* c : found) got.insert(&c->Node());
            for (SceneNode* n : boxes)
                if (n && Meets(a, b, *n)) want.insert(n);
            met += int(!want.empty());
            ASSERT_EQ(got, want) << "segment " << i << " from " << a.x << "," << a.y << ","
                                 << a.z << " to " << b.x << "," << b.y << "," << b.z;
        }
        EXPECT_GT(met, count / 10);  // the segments do meet boxes
    }
};

TEST_F(StaticGridTest, SegmentsFindExactlyTheBoxesTheyCrossAsTheCityChanges) {
    for (int i = 0; i < 150; ++i) AddBox();
    // One box under everything, far wider than the cells.
    boxes.push_back(BoxNode("Ground", {0, -0.5f, 0}, {260, 1, 260}));
    ExpectSegmentsFindExactlyWhatTheyCross(400);

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        for (size_t i = 0; i < boxes.size(); i += 7) {
            if (!boxes[i] || boxes[i]->name == "Ground") continue;
            Transform& t = boxes[i]->GetTransform();
            // A nudge keeps a box in its cells; a long move takes it elsewhere.
            float reach = i % 2 ? 0.3f : 60;
            t.SetPosition(t.Position() + Vec3{Uniform(-reach, reach), 0, Uniform(-reach, reach)});
        }
        for (int i = 0; i < 12; ++i) AddBox();
        for (size_t i = size_t(round) * 5 + 3; i < boxes.size(); i += 29)
            if (boxes[i] && boxes[i]->name != "Ground") {
                Destroy(boxes[i]);
                boxes[i] = nullptr;
            }
        Steps(1);  // destroyed nodes go at the end of the frame
        ExpectSegmentsFindExactlyWhatTheyCross(300);
        // Between steps too: moves seen by the next query alone.
        for (size_t i = 1; i < boxes.size(); i += 11)
            if (boxes[i] && boxes[i]->name != "Ground")
                boxes[i]->GetTransform().SetPosition(
                    {Uniform(-100, 100), boxes[i]->GetTransform().Position().y, Uniform(-100, 100)});
        ExpectSegmentsFindExactlyWhatTheyCross(200);
    }
}

// The closest hit along a ray is the same whichever way the candidates were gathered: the
// nearest box the ray enters, checked against plain geometry.
TEST_F(StaticGridTest, RaysHitTheNearestBoxTheyEnter) {
    for (int i = 0; i < 150; ++i) AddBox();
    for (int i = 0; i < 300; ++i) {
        auto [a, b] = Segment(i);
        Vec3 d = b - a;
        float length = d.Length();
        if (length < 1e-3f) continue;
        RaycastHit hit;
        bool got = Physics::Raycast(a, d, hit, length);
        // The expected hit: boxes met by the segment and not holding its start, nearest first.
        const SceneNode* nearest = nullptr;
        float best = length + 1;
        for (SceneNode* n : boxes) {
            if (!Meets(a, b, *n) || Meets(a, a, *n)) continue;
            // Bisect for the entry along the segment.
            float lo = 0, hi = 1;
            for (int k = 0; k < 40; ++k) {
                float mid = (lo + hi) / 2;
                (Meets(a, a + d * mid, *n) ? hi : lo) = mid;
            }
            if (hi * length < best) {
                best = hi * length;
                nearest = n;
            }
        }
        ASSERT_EQ(got, nearest != nullptr) << "ray " << i;
        if (!got) continue;
        EXPECT_NEAR(hit.distance, best, 1e-3f) << "ray " << i;
    }
}

}  // namespace
