// The city scene of a town: the same bytes for the same town, the delivery game's scene
// contract kept, and the scene kept in the data directory beside the town.
#include "citygen/city_scene.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/engine_assembly.h"
#include "builder/town_file.h"
#include "citygen/town_city.h"
#include "engine/app/engine.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_node.h"
#include "logic/logic_components.h"
#include "logic/street_map.h"
#include "tests/citygen/town_fixture.h"
#include "tests/temp_dir.h"
#include "ui/presentation_components.h"

namespace {

const std::filesystem::path GameCity = TARVO_ASSETS_DIR "/delivery.json";

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CityScene, TheSameTownGivesTheSameBytes) {
    std::string error;
    std::string first = GenerateCityScene(FixtureTown(), GameCity, &error);
    ASSERT_FALSE(first.empty()) << error;
    std::string second = GenerateCityScene(FixtureTown(), GameCity, &error);
    EXPECT_EQ(first, second);
    // And a town one house different gives another scene.
    TownData other = FixtureTown();
    other.cells[7 * 10 + 3] = CellType::Structure;
    other.structures.push_back({3, 7, CellType::Structure, "house_tall", 0});
    EXPECT_NE(GenerateCityScene(other, GameCity, &error), first);
}

TEST(CityScene, ACityTooLargeForTheGameToLoadIsRefused) {
    std::string error;
    size_t size = GenerateCityScene(FixtureTown(), GameCity, &error).size();
    ASSERT_GT(size, 0u) << error;
    EXPECT_EQ(GenerateCityScene(FixtureTown(), GameCity, &error, size - 1), "");
    EXPECT_EQ(error, "town cannot be ridden: its city would be " + std::to_string(size) + " bytes, more than the " +
                         std::to_string(size - 1) + " a scene may have (fewer buildings would do)");
    EXPECT_EQ(GenerateCityScene(FixtureTown(), GameCity, &error, size).size(), size);
}

TEST(CityScene, KeepsTheDeliveryGamesSceneContract) {
    std::string error;
    std::string text = GenerateCityScene(FixtureTown(), GameCity, &error);
    ASSERT_FALSE(text.empty()) << error;
    RegisterEngineComponents();
    RegisterLogicComponents();
    RegisterPresentationComponents();
    Engine engine;
    AssembleEngine(engine, {});
    // From a folder of its own: the scene carries its templates.
    TempDir dir;
    std::vector<std::string> errors;
    ASSERT_TRUE(SceneLoader::LoadText(text, "city.json", dir.Path(), engine.GetScene(), &errors))
        << (errors.empty() ? "" : errors[0]);
    Scene& scene = engine.GetScene();
    for (const char* name :
         {"Player", "Canvas", "GameRoot", "Main Camera", "MapCamera", "UIController"})
        EXPECT_NE(scene.Find(name), nullptr) << name;
    for (const char* path :
         {"/Player/RemainderDurationBar", "/Enemies/EnemyTemplate", "/Canvas/MapPanel/Arrow"})
        EXPECT_NE(scene.FindPath(path), nullptr) << path;
    SceneNode* shops = scene.Find("Shops");
    SceneNode* buyers = scene.Find("Buyers");
    ASSERT_TRUE(shops && buyers);
    ASSERT_EQ(shops->Children().size(), 2u);
    ASSERT_EQ(buyers->Children().size(), 7u);
    for (const auto& shop : shops->Children()) {
        EXPECT_NE(shop->name.find("Shop"), std::string::npos);
        EXPECT_NE(shop->GetTransform().Find("ObjMakingMark/RemainderWaitBar/Image (1)/Image"),
                  nullptr);
        EXPECT_NE(shop->GetTransform().Find("MapMark"), nullptr);
    }
    for (const auto& buyer : buyers->Children()) {
        EXPECT_NE(buyer->name.find("Buyer"), std::string::npos);
        EXPECT_NE(buyer->GetTransform().Find("MapMark"), nullptr);
    }
    EXPECT_EQ(scene.FindAllWithTag("EnemyBirthPoint").size(), 2u);
    for (const char* name : {"Intro1Panel", "WinPanel", "LosePanel", "Coin", "EnemyTemplate"})
        EXPECT_NE(scene.FindTemplate(name), nullptr) << name;
    // The street map holds every road cell but the two birth points, each a waypoint joined
    // to the next along the roads: the loop of 18 cells and the dead end's join, two of
    // them running across a birth point.
    auto* map = scene.FindComponent<StreetMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->nodes.size(), 17u);
    EXPECT_EQ(map->edges.size(), 2u * 17u);
    for (SceneNode* b : scene.FindAllWithTag("EnemyBirthPoint"))
        for (const Vec3& n : map->nodes)
            EXPECT_GT(Vec3::Distance(n, b->GetTransform().Position()), 1.0f);
    EXPECT_TRUE(map->Problems().empty());
    // The courier stands on the start cell (5, 2), the town centred on the origin; the map
    // camera over it shows as far as the arrow stays hidden (200 units), as in the city.
    Vec3 p = scene.Find("Player")->GetTransform().Position();
    EXPECT_FLOAT_EQ(p.x, (5 - 4.5f) * CityCellSize);
    EXPECT_FLOAT_EQ(p.z, (2 - 3.5f) * CityCellSize);
    SceneNode* mapCamera = scene.Find("MapCamera");
    ASSERT_NE(mapCamera, nullptr);
    EXPECT_FLOAT_EQ(mapCamera->GetTransform().Position().x, p.x);
    EXPECT_GE(mapCamera->GetComponent<Camera>()->orthographicSize, 200.0f);
}

TEST(TownCity, KeptBesideTheTownFileAndMadeAgainWhenTheTownChanged) {
    TempDir dir;
    std::string townFile = (dir / "town.tvt").string();
    std::string error;
    ASSERT_TRUE(WriteTownFile(townFile, FixtureTown(), &error)) << error;
    auto city = PrepareTownCity(dir.Path(), townFile, std::nullopt, GameCity, &error);
    ASSERT_TRUE(city) << error;
    EXPECT_EQ(city->sceneFile, dir / "town.city.json");
    std::string first = Read(city->sceneFile);
    EXPECT_EQ(first, GenerateCityScene(FixtureTown(), GameCity, &error));

    TownData changed = FixtureTown();
    changed.cells[7 * 10 + 3] = CellType::Structure;
    changed.structures.push_back({3, 7, CellType::Structure, "house_tall", 0});
    ASSERT_TRUE(WriteTownFile(townFile, changed, &error));
    city = PrepareTownCity(dir.Path(), townFile, std::nullopt, GameCity, &error);
    ASSERT_TRUE(city) << error;
    EXPECT_EQ(Read(city->sceneFile), GenerateCityScene(changed, GameCity, &error));
    EXPECT_NE(Read(city->sceneFile), first);

    // The same town by its code: kept under cities/, named by the code.
    auto byCode = PrepareTownCity(dir.Path(), std::nullopt, city->code, GameCity, &error);
    ASSERT_TRUE(byCode) << error;
    EXPECT_EQ(byCode->sceneFile.parent_path(), dir / "cities");
    EXPECT_EQ(Read(byCode->sceneFile), Read(city->sceneFile));
}

TEST(TownCity, ARefusedTownLeavesNoFile) {
    TempDir dir;
    std::string townFile = (dir / "town.tvt").string();
    std::string error;
    ASSERT_TRUE(WriteTownFile(townFile, DrawnTown({"HRRH", "...."}), &error));
    EXPECT_FALSE(PrepareTownCity(dir.Path(), townFile, std::nullopt, GameCity, &error));
    EXPECT_EQ(
        error,
        "town cannot be ridden: needs a special building beside a road reachable from the others");
    EXPECT_FALSE(std::filesystem::exists(dir / "town.city.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "cities"));
}

}  // namespace
