// A headless engine for the town builder's tests: physics, UI, audio and input set by code,
// small grids with stand-in tile templates, and the real town scene.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "builder/audio_player.h"
#include "builder/builder_components.h"
#include "builder/placement_manager.h"
#include "builder/road_fixer.h"
#include "builder/road_manager.h"
#include "builder/structure_manager.h"
#include "engine/app/engine.h"
#include "engine/audio/audio_module.h"
#include "engine/input/input.h"
#include "engine/input/input_module.h"
#include "engine/input/programmatic_input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/render/camera.h"
#include "engine/render/render_components.h"
#include "engine/render/screen.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/ui_module.h"

struct BuilderFixture : ::testing::Test {
    Engine engine;
    Scene& scene = engine.GetScene();
    AudioModule& audio = engine.AddModule(std::make_unique<AudioModule>());
    ProgrammaticInput* pointer = nullptr;
    InputModule& input = MakeInput();
    UIModule& ui = engine.AddModule(std::make_unique<UIModule>());
    PhysicsModule& physics = engine.AddModule(std::make_unique<PhysicsModule>());
    // Stand-in templates by name: an empty root, so tests read which one a cell shows.
    std::map<std::string, std::shared_ptr<NodeTemplate>> templates;

    BuilderFixture() {
        Screen::SetSize(1280, 720);
        Layers::Reset();
        RegisterPhysicsComponents();
        RegisterRenderComponents();
        RegisterUIComponents();
        RegisterAudioComponents();
        RegisterBuilderComponents();
    }
    ~BuilderFixture() override { Layers::Reset(); }

    InputModule& MakeInput() {
        auto source = std::make_unique<ProgrammaticInput>();
        pointer = source.get();
        return engine.AddModule(std::make_unique<InputModule>(std::move(source)));
    }

    void Frame() { engine.Frame(1.0f / 60.0f); }

    TemplateRef Template(const std::string& name, Vec3 rootPosition = {}) {
        auto& t = templates[name];
        if (!t) {
            auto root = std::make_unique<SceneNode>(name);
            root->GetTransform().SetLocalPosition(rootPosition);
            t = std::make_shared<NodeTemplate>(name, std::move(root));
        }
        return TemplateRef{name, t};
    }

    // A placement manager of the given size, started (so its grid exists).
    PlacementManager* MakePlacement(int width, int height) {
        SceneNode* n = scene.CreateNode("PlacementManager");
        auto* p = n->AddComponent<PlacementManager>();
        p->width = width;
        p->height = height;
        Frame();
        return p;
    }

    // The road drawing with stand-in tiles named after the fixer's fields, and the sound
    // player with the placement clip.
    RoadManager* MakeRoads(PlacementManager* placement) {
        SceneNode* n = scene.CreateNode("RoadManager");
        auto* fixer = n->AddComponent<RoadFixer>();
        fixer->deadEnd = Template("deadEnd");
        fixer->roadStraight = Template("roadStraight");
        fixer->corner = Template("corner");
        fixer->threeWay = Template("threeWay");
        fixer->fourWay = Template("fourWay");
        auto* roads = n->AddComponent<RoadManager>();
        roads->placementManager = Ref<PlacementManager>(placement);
        MakeSoundPlayer();
        Frame();
        return roads;
    }

    void MakeSoundPlayer() {
        if (Bravik::AudioPlayer::instance) return;
        SceneNode* n = scene.CreateNode("SoundPlayer");
        auto* source = n->AddComponent<AudioSource>();
        source->playOnAwake = false;
        auto* player = n->AddComponent<Bravik::AudioPlayer>();
        player->placementSound = "place";
        player->audioSource = Ref<AudioSource>(source);
    }

    // One-shots of the placement clip played so far.
    int PlacementSounds() {
        int n = 0;
        for (auto& call : audio.Headless()->Calls())
            if (call.call == "PlayOneShot" && call.clip == "place") ++n;
        return n;
    }

    // A nature object (a box on the "Nature" layer) standing on the cell.
    SceneNode* MakeNature(Vec3Int cell) {
        int layer = Layers::Define("Nature");
        SceneNode* n = scene.CreateNode("Tree");
        n->layer = layer;
        n->GetTransform().SetPosition(cell.ToVec3());
        auto* box = n->AddComponent<BoxCollider>();
        box->center = {0, 0.75f, 0};
        box->size = {0.5f, 1.5f, 0.5f};
        return n;
    }

    // "name@turn" of the structure registered at the cell (temporary first), "-" when none.
    static std::string Shown(PlacementManager& p, Vec3Int cell) {
        const PlacementManager::StructureMap* maps[] = {&p.temporaryRoadobjects,
                                                        &p.structureDictionary};
        for (auto* map : maps)
            if (auto it = map->find(cell); it != map->end() && it->second)
                return it->second->ModelName() + "@" + std::to_string(it->second->TurnDegrees());
        return "-";
    }

    // Rows of the grid, z = 0 first: "." Empty, "R" Road, "S" Structure.
    static std::vector<std::string> Cells(PlacementManager& p) {
        std::vector<std::string> rows;
        const Grid& g = *p.placementGrid;
        for (int z = 0; z < g.Height(); ++z) {
            std::string row;
            for (int x = 0; x < g.Width(); ++x)
                row += g(x, z) == CellType::Road ? 'R' : g(x, z) == CellType::Structure ? 'S' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    // Loads the real town scene and starts it.
    void LoadTown() {
        std::vector<std::string> errors;
        ASSERT_TRUE(SceneLoader::Load(std::string(TARVO_ASSETS_DIR) + "/town.json", scene, &errors))
            << (errors.empty() ? "" : errors.front());
        Frame();
    }
};
