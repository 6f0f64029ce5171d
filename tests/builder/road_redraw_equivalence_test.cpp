// The road drawing's redraw, which moves tiles and reshapes only what changed, against the
// drawing done the plain way (every temporary tile removed, the path laid tile by tile, every
// listed cell fixed), over random drags through houses and committed roads.
#include <algorithm>
#include <random>

#include "builder/road_manager.h"
#include "builder/town_dump.h"
#include "tests/builder/builder_fixture.h"

namespace {

// The drawing step by step as the road drawing is described: nothing kept between redraws.
struct PlainDrawing {
    PlainDrawing(PlacementManager& p, RoadFixer& f) : placement(p), fixer(f) {}

    PlacementManager& placement;
    RoadFixer& fixer;
    std::vector<Vec3Int> temporary, recheck;
    Vec3Int start{};
    bool drawing = false;

    void Place(Vec3Int position) {
        if (!placement.CheckIfPositionInBound(position) ||
            !placement.CheckIfPositionIsFree(position))
            return;
        const NodeTemplate& deadEnd = *fixer.deadEnd.value;
        if (drawing) {
            placement.RemoveAllTemporaryStructures();
            temporary.clear();
            for (Vec3Int p : recheck) fixer.FixRoadAtPosition(placement, p);
            recheck.clear();
            temporary = placement.GetPathBetween(start, position);
            for (Vec3Int p : temporary) {
                if (placement.CheckIfPositionIsFree(p))
                    placement.PlaceTemporaryStructure(p, deadEnd, CellType::Road);
                else
                    recheck.push_back(p);
            }
        } else {
            temporary.clear();
            recheck.clear();
            drawing = true;
            start = position;
            temporary.push_back(position);
            placement.PlaceTemporaryStructure(position, deadEnd, CellType::Road);
        }
        for (Vec3Int p : temporary) {
            fixer.FixRoadAtPosition(placement, p);
            for (Vec3Int q : placement.GetNeighboursOfTypeFor(p, CellType::Road))
                if (std::find(recheck.begin(), recheck.end(), q) == recheck.end())
                    recheck.push_back(q);
        }
        for (Vec3Int q : recheck) fixer.FixRoadAtPosition(placement, q);
    }

    void Finish() {
        drawing = false;
        placement.AddtemporaryStructuresToStructureDictionary();
        temporary.clear();
        start = {};
    }
};

struct RoadRedrawTest : BuilderFixture {
    static constexpr int Side = 10;
    PlacementManager* kept = MakePlacement(Side, Side);
    RoadManager* roads = MakeRoads(kept);
    PlacementManager* plain = MakePlacement(Side, Side);
    PlainDrawing reference{*plain, *MakeRoads(plain)->Node().GetComponent<RoadFixer>()};

    void ExpectSameTown(const char* step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(DumpTown(*kept).dump(), DumpTown(*plain).dump());
        EXPECT_EQ(roads->temporaryPlacementPositions, reference.temporary);
        EXPECT_EQ(roads->roadPositionsToRecheck, reference.recheck);
        EXPECT_EQ(kept->Node().Children().size(), plain->Node().Children().size());
    }
};

TEST_F(RoadRedrawTest, RandomDragsLeaveTheTownOfThePlainDrawing) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (PlacementManager* p : {kept, plain}) {
            for (auto& [position, model] : p->structureDictionary) scene.Destroy(&model->Node());
            p->structureDictionary.clear();
            p->placementGrid = std::make_unique<Grid>(Side, Side);
        }
        std::mt19937 rng(seed);
        auto cell = [&](int side) { return int(rng() % uint32_t(side)); };
        // Houses in both towns, some in short walls that cut off corners.
        for (int i = 0; i < 14; ++i) {
            Vec3Int at{cell(Side), 0, cell(Side)};
            if (!kept->CheckIfPositionIsFree(at)) continue;
            kept->PlaceObjectOnTheMap(at, *Template("house").value, CellType::Structure);
            plain->PlaceObjectOnTheMap(at, *Template("house").value, CellType::Structure);
        }
        // Committed roads that show a tile their neighbours do not call for (as a town kept
        // from elsewhere may): the drawing reshapes them once it reaches them.
        for (int i = 0; i < 5; ++i) {
            Vec3Int at{cell(Side), 0, cell(Side)};
            if (!kept->CheckIfPositionIsFree(at)) continue;
            kept->PlaceObjectOnTheMap(at, *Template("fourWay").value, CellType::Road);
            plain->PlaceObjectOnTheMap(at, *Template("fourWay").value, CellType::Road);
        }
        Frame();
        Vec3Int last{cell(Side), 0, cell(Side)};
        for (int drag = 0; drag < 10; ++drag) {
            // A press, then moves near the last cell or anywhere, some onto the road itself.
            roads->PlaceRoad(last);
            reference.Place(last);
            Frame();
            ExpectSameTown("press");
            for (int move = 0; move < 12; ++move) {
                if (rng() % 2)
                    last = {std::clamp(last.x + cell(5) - 2, -1, Side), 0,
                            std::clamp(last.z + cell(5) - 2, -1, Side)};
                else
                    last = {cell(Side), 0, cell(Side)};
                roads->PlaceRoad(last);
                reference.Place(last);
                Frame();
                ExpectSameTown("move");
                if (HasFatalFailure()) return;
            }
            // Now and then the release goes unreported and the next press goes on drawing.
            if (rng() % 5 == 0) continue;
            roads->FinishPlacingRoad();
            reference.Finish();
            Frame();
            ExpectSameTown("release");
            EXPECT_EQ(roads->Node().Children().size(), 0u) << "no tile is kept after the drawing";
        }
        roads->CancelDrawing();
        if (reference.drawing) {
            plain->RemoveAllTemporaryStructures();
            for (Vec3Int p : reference.recheck) reference.fixer.FixRoadAtPosition(*plain, p);
            reference.recheck.clear();
            reference.temporary.clear();
            reference.drawing = false;
        }
        Frame();
        ExpectSameTown("cancel");
    }
}

}  // namespace
