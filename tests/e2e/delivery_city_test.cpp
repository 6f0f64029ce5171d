// The committed delivery city: it loads and starts cleanly, holds what the rules
// and screens need, its streets reach every shop and buyer, and its street graph
// plans routes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/audio/audio_module.h"
#include "engine/input/input_module.h"
#include "engine/input/stick_finger.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/render/render_components.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/node_template.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings_store.h"
#include "engine/time/frame_clock.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_module.h"
#include "logic/buyer_mgr.h"
#include "logic/enemy_mgr.h"
#include "logic/level_mgr.h"
#include "logic/logic_components.h"
#include "logic/player.h"
#include "logic/shops_mgr.h"
#include "logic/street_map.h"
#include "tests/temp_dir.h"
#include "ui/audio_manager.h"
#include "ui/player_full_control.h"
#include "ui/popup.h"
#include "ui/presentation_components.h"
#include "ui/tarvo_ui_controller.h"

namespace {

constexpr float Dt = 1.0f / 60.0f;
constexpr float RideHeight = 0.6f;  // the motorbike's origin; the wall ray runs there

std::string Dump(const LogCapture& log) {
    std::string all;
    for (const std::string& line : log.Texts(LogLevel::Error)) all += line + "\n";
    return all;
}

float Flat(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

struct City : ::testing::Test {
    TempDir dir;
    std::unique_ptr<SettingsStore> store = SettingsStore::Open(dir.Path());
    Engine engine;
    InputModule& input = engine.AddModule(std::make_unique<InputModule>());
    PhysicsModule& physics = engine.AddModule(std::make_unique<PhysicsModule>());
    AudioModule& audio = engine.AddModule(std::make_unique<AudioModule>());
    UIModule& ui = engine.AddModule(std::make_unique<UIModule>());
    LogCapture log;
    std::vector<std::string> errors;
    bool loaded = false;

    City() {
        SettingsStore::SetMain(store.get());
        Screen::SetSize(1280, 720);
        RegisterUIComponents();
        RegisterRenderComponents();
        RegisterAudioComponents();
        RegisterPhysicsComponents();
        RegisterPresentationComponents();
        RegisterLogicComponents();
    }
    ~City() override { SettingsStore::SetMain(nullptr); }

    void SetUp() override {
        loaded = SceneLoader::Load(std::string(TARVO_ASSETS_DIR) + "/delivery.json",
                                   engine.GetScene(), &errors);
        ASSERT_TRUE(loaded) << (errors.empty() ? "" : errors[0]);
        engine.RunFrames(1, Dt);
    }

    Scene& S() { return engine.GetScene(); }
    StreetMap& Streets() {
        SceneNode* n = S().Find("StreetMap");
        if (!n || !n->GetComponent<StreetMap>())
            throw std::runtime_error("no StreetMap in the city");
        return *n->GetComponent<StreetMap>();
    }
    Vec3 Start() { return Logic::Player::Ins->startPos; }
    // Every place an order can send the courier to.
    std::vector<SceneNode*> Targets() {
        std::vector<SceneNode*> all;
        for (auto& s : Logic::ShopsMgr::Ins->AllShop()) all.push_back(&s->Node());
        for (auto& b : Logic::BuyerMgr::Ins->AllBuyer()) all.push_back(&b->Node());
        return all;
    }
    // The nearest wall on the straight ride from a to b at the motorbike's height.
    bool WallBetween(Vec3 a, Vec3 b, std::string& what) {
        Vec3 from{a.x, RideHeight, a.z}, to{b.x, RideHeight, b.z};
        float length = Vec3::Distance(from, to);
        if (length < 1e-3f) return false;
        RaycastHit hit;
        if (!Physics::Raycast(from, (to - from) / length, length, Physics::DefaultRaycastLayers(),
                              hit, TriggerQuery::Ignore))
            return false;
        what = hit.node ? hit.node->Path() : "?";
        return hit.node && hit.node->tag == "Wall";
    }
};

TEST_F(City, LoadsAndStartsWithoutAnErrorOrWarning) {
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0) << Dump(log);
    EXPECT_TRUE(log.Texts(LogLevel::Warning).empty()) << log.Texts(LogLevel::Warning)[0];
    EXPECT_TRUE(Streets().Problems().empty());
    // The splash screen is up, the stick and the map wait for a level.
    EXPECT_TRUE(S().FindPath("/Canvas/SplashPanel")->ActiveSelf());
    EXPECT_FALSE(S().FindPath("/Canvas/Joystick")->ActiveSelf());
    EXPECT_FALSE(S().FindPath("/Canvas/MapPanel")->ActiveSelf());
    EXPECT_EQ(S().Find("CoinParent"), nullptr);
}

TEST_F(City, HoldsTheActorsTemplatesAndCluesTheRulesNeed) {
    auto& shops = Logic::ShopsMgr::Ins->AllShop();
    auto& buyers = Logic::BuyerMgr::Ins->AllBuyer();
    EXPECT_GE(shops.size(), 5u);
    EXPECT_GE(buyers.size(), 5u);
    EXPECT_GE(Logic::EnemyMgr::Ins->allBirthPoint.size(), 20u);
    ASSERT_TRUE(Logic::EnemyMgr::Ins->enemyTemplate);
    EXPECT_FALSE(Logic::EnemyMgr::Ins->enemyTemplate->Node().ActiveSelf());

    std::set<std::string> icons;
    for (auto& s : shops) {
        icons.insert(s->spriteFoodIcon);
        EXPECT_TRUE(
            std::filesystem::exists(std::string(TARVO_ASSETS_DIR) + "/" + s->spriteFoodIcon))
            << s->spriteFoodIcon;
        // The map marker took the shop's icon.
        EXPECT_EQ(s->objMapMark->GetComponent<SpriteRenderer>()->sprite, s->spriteFoodIcon);
    }
    EXPECT_EQ(icons.size(), shops.size()) << "every shop has its own food";

    for (const char* name :
         {"Intro1Panel", "Intro2Panel", "Intro3Panel", "WinPanel", "LosePanel"}) {
        auto t = S().FindTemplate(name);
        ASSERT_TRUE(t) << name;
        const SceneNode& root = t->Root();
        ASSERT_NE(root.GetComponent<Popup>(), nullptr) << name;
        const Animator* animator = root.GetComponent<Animator>();
        ASSERT_NE(animator, nullptr) << name;
        EXPECT_TRUE(animator->HasState("Open") && animator->HasState("Close")) << name;
        EXPECT_EQ(animator->updateMode, AnimatorUpdateMode::UnscaledTime) << name;
    }
    std::set<std::string> clips;
    for (auto& clip : AudioManager::Ins->clips) clips.insert(clip->name);
    EXPECT_EQ(clips,
              (std::set<std::string>{"coin", "late", "win", "lose", "music1", "music2", "moto"}));
    EXPECT_TRUE(S().FindTemplate("Coin"));
    EXPECT_TRUE(S().FindTemplate("EnemyTemplate"));
    ASSERT_NE(S().Find("Main Camera"), nullptr);
    EXPECT_EQ(S().Find("Main Camera")->tag, "MainCamera");
}

// Following the street graph from the start reaches every shop and buyer, and no
// leg of any such route runs into a wall.
TEST_F(City, EveryShopAndBuyerIsReachableAlongTheStreets) {
    StreetMap& streets = Streets();
    for (SceneNode* target : Targets()) {
        Vec3 at = target->GetTransform().Position();
        std::vector<Vec3> route = streets.Route(Start(), at);
        ASSERT_GE(route.size(), 2u) << target->name;
        EXPECT_LT(Flat(route.front(), Start()), 1.0f) << target->name;
        // The last waypoint lies on the street in front of the door, inside its trigger.
        EXPECT_LT(Flat(route.back(), at), 7.0f) << target->name;
        std::string wall;
        for (size_t i = 0; i + 1 < route.size(); ++i)
            EXPECT_FALSE(WallBetween(route[i], route[i + 1], wall))
                << target->name << ": leg " << i << " runs into " << wall;
    }
}

TEST_F(City, MostOrdersLeadBeyondTheMapsView) {
    int pairs = 0, far = 0;
    for (auto& s : Logic::ShopsMgr::Ins->AllShop())
        for (auto& b : Logic::BuyerMgr::Ins->AllBuyer()) {
            ++pairs;
            far += Vec3::Distance(s->GetTransform().Position(), b->GetTransform().Position()) > 200;
        }
    EXPECT_GE(far * 2, pairs) << far << " of " << pairs
                              << " shop-buyer pairs are over 200 units apart";
    int farFromStart = 0;
    for (SceneNode* t : Targets())
        farFromStart += Vec3::Distance(t->GetTransform().Position(), Start()) > 200;
    EXPECT_GE(farFromStart, 5);
}

// Enemies stand on the streets, clear of the doors and of the start.
TEST_F(City, BirthPointsAreOnTheStreetsAwayFromDoorsAndStart) {
    StreetMap& streets = Streets();
    for (auto& p : Logic::EnemyMgr::Ins->allBirthPoint) {
        Vec3 at = p->GetTransform().Position();
        EXPECT_LT(Flat(streets.nodes[streets.Nearest(at)], at), 1.0f) << p->name;
        EXPECT_GT(Flat(at, Start()), 50.0f) << p->name;
        for (SceneNode* t : Targets())
            EXPECT_GT(Flat(at, t->GetTransform().Position()), 20.0f)
                << p->name << " near " << t->name;
    }
}

// At the scene's speed a courier who keeps to the shortest streets makes every
// order of the first level in time (from any buyer to any shop and on to any
// buyer, the 5 s of preparation included), while one who turns at random at every
// crossing, never back the way he came, misses most of them.
TEST_F(City, TheShortWayFitsTheFirstLevelsWaitAndWanderingDoesNot) {
    StreetMap& streets = Streets();
    float speed = S().Find("Player")->GetComponent<Player_FullControl>()->movementSpeed;
    const float wait = 60, preparation = 5;
    auto length = [](const std::vector<Vec3>& r) {
        float sum = 0;
        for (size_t i = 0; i + 1 < r.size(); ++i) sum += Vec3::Distance(r[i], r[i + 1]);
        return sum;
    };
    std::vector<std::vector<int>> next(streets.nodes.size());
    for (size_t i = 0; i + 1 < streets.edges.size(); i += 2) {
        next[streets.edges[i]].push_back(streets.edges[i + 1]);
        next[streets.edges[i + 1]].push_back(streets.edges[i]);
    }
    std::mt19937 random(7);
    // Units ridden from a to b turning at random, given up past `budget`.
    auto wander = [&](int at, int goal, float budget) {
        int came = -1;
        float ridden = 0;
        while (at != goal && ridden <= budget) {
            std::vector<int> options;
            for (int n : next[at])
                if (n != came) options.push_back(n);
            if (options.empty()) options = next[at];
            int to = options[std::uniform_int_distribution<size_t>(0, options.size() - 1)(random)];
            ridden += Vec3::Distance(streets.nodes[at], streets.nodes[to]);
            came = at;
            at = to;
        }
        return ridden;
    };

    float worst = 0;
    int orders = 0, wanderedInTime = 0;
    for (auto& b0 : Logic::BuyerMgr::Ins->AllBuyer())
        for (auto& s : Logic::ShopsMgr::Ins->AllShop())
            for (auto& b1 : Logic::BuyerMgr::Ins->AllBuyer()) {
                Vec3 from = b0->GetTransform().Position(), shop = s->GetTransform().Position(),
                     to = b1->GetTransform().Position();
                float seconds = std::max(length(streets.Route(from, shop)) / speed, preparation) +
                                length(streets.Route(shop, to)) / speed;
                worst = std::max(worst, seconds);

                float budget = wait * speed;
                float first = std::max(wander(streets.Nearest(from), streets.Nearest(shop), budget),
                                       preparation * speed);
                float second = wander(streets.Nearest(shop), streets.Nearest(to), budget - first);
                ++orders;
                wanderedInTime += first + second <= budget;
            }
    EXPECT_LE(worst, 0.75f * wait) << "the longest order needs " << worst << " s";
    EXPECT_LT(wanderedInTime * 4, orders)
        << wanderedInTime << " of " << orders << " orders made by wandering";
}

// The real drive: the stick held toward each waypoint in turn takes the motorbike
// from the start into the first order's shop and on to its buyer, in time, and the
// delivery's coins fly to the counter and are credited.
TEST_F(City, RidingTheRoutesDeliversTheFirstOrder) {
    S().Find("UIController")->GetComponent<TarvoUIController>()->OnClickStartGame();
    engine.RunFrames(1, Dt);
    EXPECT_EQ(Time::TimeScale(), 0.0f) << "the intro panel pauses the clock";
    // Close the intro panel: the clock runs again.
    Transform& canvas = S().FindPath("/Canvas")->GetTransform();
    for (int i = 0; i < canvas.ChildCount(); ++i) {
        SceneNode& n = canvas.GetChild(i)->Node();
        if (auto* popup = n.GetComponent<Popup>(); popup && n.ActiveSelf()) popup->Close();
    }
    engine.RunSeconds(1.0f, Dt);
    ASSERT_EQ(Time::TimeScale(), 1.0f);

    Logic::Shop* shop = nullptr;
    for (auto& s : Logic::ShopsMgr::Ins->AllShop())
        if (s->CurState() != Logic::ShopState::Idle) shop = s.Get();
    Logic::Buyer* buyer = nullptr;
    for (auto& b : Logic::BuyerMgr::Ins->AllBuyer())
        if (b->CurState() == Logic::BuyerState::WaitOrder) buyer = b.Get();
    ASSERT_NE(shop, nullptr);
    ASSERT_NE(buyer, nullptr);
    // Contacts count when they begin: arriving while the goods are still made
    // would hand nothing over, so the ride starts once they are ready.
    engine.RunSeconds(5.0f, Dt);
    ASSERT_EQ(shop->CurState(), Logic::ShopState::Wait);

    Transform& bike = Logic::Player::Ins->GetTransform();
    float riddenSeconds = 0;
    StickFinger finger;  // on the scene's stick
    auto ride = [&](Vec3 to, const std::function<bool()>& arrived) {
        std::vector<Vec3> route = Streets().Route(bike.Position(), to);
        route.push_back(to);
        size_t next = 0;
        for (int frame = 0; frame < 60 * 60 && !arrived(); ++frame) {
            while (next + 1 < route.size() && Flat(bike.Position(), route[next]) < 1.5f) ++next;
            Vec3 d = route[next] - bike.Position();
            float len = std::hypot(d.x, d.z);
            finger.Hold(len > 1e-3f ? Vec2{d.x / len, d.z / len} : Vec2{0, 0}, input.State());
            engine.RunFrames(1, Dt);
            riddenSeconds += Dt;
        }
        finger.Lift(input.State());
        engine.RunFrames(1, Dt);
        return arrived();
    };
    ASSERT_TRUE(
        ride(shop->GetTransform().Position(), [] { return Logic::Player::Ins->IsHaveOrder(); }))
        << "stopped at " << bike.Position().x << ", " << bike.Position().z << " on the way to "
        << shop->Node().name;
    ASSERT_TRUE(ride(buyer->GetTransform().Position(),
                     [] { return Logic::LevelMgr::Ins().FinishOrderCount == 1; }))
        << "stopped at " << bike.Position().x << ", " << bike.Position().z << " on the way to "
        << buyer->Node().name;
    EXPECT_LT(riddenSeconds + 6.0f, 60.0f);

    SceneNode* coins = S().Find("CoinParent");
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->GetTransform().Parent(), &canvas);
    EXPECT_GT(coins->GetTransform().ChildCount(), 0);
    engine.RunSeconds(1.5f, Dt);
    EXPECT_EQ(store->GetInt("shopping_coin", 0), 20);
    EXPECT_EQ(Logic::LevelMgr::Ins().CurLevelCoinTotal, 20);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0) << Dump(log);
}

// The panels' buttons in the order the flow needs: the intro's start lets the
// clock run and shows the stick; the win panel's next level closes itself first,
// so the next intro it opens keeps the clock paused.
TEST_F(City, PanelButtonsLeaveTheClockAsTheFlowNeeds) {
    auto& screens = *S().Find("UIController")->GetComponent<TarvoUIController>();
    Transform& canvas = S().FindPath("/Canvas")->GetTransform();
    auto openPanel = [&](const std::string& name) -> SceneNode* {
        for (int i = canvas.ChildCount() - 1; i >= 0; --i) {
            SceneNode& n = canvas.GetChild(i)->Node();
            if (n.ActiveSelf() && n.name.find(name) != std::string::npos) return &n;
        }
        return nullptr;
    };
    auto press = [&](SceneNode* panel) {
        ASSERT_NE(panel, nullptr);
        panel->GetTransform().Find("Button")->Node().GetComponent<Button>()->Press();
        engine.RunFrames(1, Dt);
    };

    screens.OnClickStartGame();
    engine.RunFrames(1, Dt);
    press(openPanel("Intro1Panel"));
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_TRUE(S().FindPath("/Canvas/Joystick")->ActiveSelf());
    engine.RunSeconds(1.0f, Dt);
    EXPECT_EQ(openPanel("Intro1Panel"), nullptr) << "a closed panel is put away";

    screens.PopWinPanel();
    engine.RunFrames(1, Dt);
    press(openPanel("WinPanel"));
    EXPECT_NE(openPanel("Intro1Panel"), nullptr);
    engine.RunSeconds(1.0f, Dt);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0) << Dump(log);
}

// ---- the street graph on its own ------------------------------------------------------------

std::unique_ptr<StreetMap> MakeMap(std::vector<Vec3> nodes, std::vector<int> edges) {
    auto m = std::make_unique<StreetMap>();
    m->nodes = std::move(nodes);
    m->edges = std::move(edges);
    return m;
}

TEST(StreetMapRoute, TakesTheShortestChainBetweenTheNearestWaypoints) {
    // A square 0-1-2-3 whose west side 0-3 is long way round via 4, plus a lone node 5.
    //   3 ---- 2
    //   |      |
    //   4      |
    //   |      |
    //   0 ---- 1        5
    auto m = MakeMap({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 0, 5}, {50, 0, 0}},
                     {0, 1, 1, 2, 2, 3, 3, 4, 4, 0});
    struct Case {
        Vec3 from, to;
        std::vector<Vec3> route;
    };
    const std::vector<Case> cases = {
        {{0.4f, 0, -0.3f}, {0, 0, 9}, {{0, 0, 0}, {0, 0, 5}, {0, 0, 10}}},  // snapped to 0 and 3
        {{10, 0, 1}, {1, 0, 10}, {{10, 0, 0}, {10, 0, 10}, {0, 0, 10}}},  // 1 -> 2 -> 3, not via 0
        {{9, 0, 9}, {9, 0, 9}, {{10, 0, 10}}},                            // already there
        {{0, 0, 0}, {49, 0, 0}, {}},                                      // 5 has no street
    };
    for (const Case& c : cases) {
        std::vector<Vec3> r = m->Route(c.from, c.to);
        ASSERT_EQ(r.size(), c.route.size())
            << c.from.x << "," << c.from.z << " -> " << c.to.x << "," << c.to.z;
        for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i], c.route[i]);
    }
}

TEST(StreetMapRoute, PrefersTheShorterOfTwoWaysEvenWithMoreWaypoints) {
    // 0 -> 3 directly is 30 long; 0 -> 1 -> 2 -> 3 hugs the line and is about 30.2, and the
    // three-stop way 0 -> 4 -> 3 bends out to 36.
    auto m = MakeMap({{0, 0, 0}, {10, 0, 1}, {20, 0, 1}, {30, 0, 0}, {15, 0, 10}},
                     {0, 1, 1, 2, 2, 3, 0, 4, 4, 3});
    std::vector<Vec3> r = m->Route({0, 0, 0}, {30, 0, 0});
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1], Vec3(10, 0, 1));
}

TEST(StreetMapRoute, ReportsAndSkipsBrokenEdges) {
    auto m = MakeMap({{0, 0, 0}, {10, 0, 0}}, {0, 1, 1, 7, -1});
    std::vector<std::string> problems = m->Problems();
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("pairs"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("edges[3]: 7"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("edges[4]: -1"), std::string::npos) << problems[2];
    EXPECT_EQ(m->Route({0, 0, 0}, {10, 0, 0}).size(), 2u);

    EXPECT_TRUE(MakeMap({}, {})->Route({0, 0, 0}, {1, 0, 0}).empty());
    EXPECT_EQ(MakeMap({}, {})->Nearest({0, 0, 0}), -1);
}

TEST(StreetMapScene, ABadGraphInASceneFileIsLoggedWithItsNode) {
    RegisterLogicComponents();
    Engine engine;
    LogCapture log;
    ASSERT_TRUE(SceneLoader::LoadText(
        R"({"nodes": [{"name": "Streets", "components": [{"type": "StreetMap", "fields": {
            "nodes": [[0, 0, 0], [5, 0, 0]], "edges": [0, 2]}}]}]})",
        "bad_streets.json", ".", engine.GetScene()));
    EXPECT_EQ(log.Count(LogLevel::Error, "/Streets: StreetMap: edges[1]: 2"), 1) << Dump(log);
}

}  // namespace
