// A small delivery city built in code (root, courier, shops, buyers, the enemy
// manager with its template, birth points, map panel and camera) on a settings
// store in a temporary folder, with a stand-in for the game screens and audio that
// records the rules' presentation calls and credits each delivery 0.6 s later,
// as the game screens do.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/events/event_mgr.h"
#include "core/mgrs/timer_mgr.h"
#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/random/random_source.h"
#include "engine/settings/settings_store.h"
#include "logic/buyer_mgr.h"
#include "logic/enemy_mgr.h"
#include "logic/game_config_mgr.h"
#include "logic/game_root.h"
#include "logic/level_mgr.h"
#include "logic/logic_components.h"
#include "logic/map_camera.h"
#include "logic/map_view_ui.h"
#include "logic/player.h"
#include "logic/presentation_hooks.h"
#include "logic/shops_mgr.h"
#include "tests/temp_dir.h"

namespace DeliveryTest {

using Core::ELevelLife;
using Core::EOrder;
using Core::EventArgs;
using Logic::Buyer;
using Logic::BuyerState;
using Logic::LevelMgr;
using Logic::Shop;
using Logic::ShopState;

// The step of every frame run here; at sixty frames a second, the 600-frame limit in DeliverOne is
// ten seconds of game time.
constexpr float Dt = 1.0f / 60.0f;

struct City : ::testing::Test {
    // Members are destroyed in reverse order, so the engine goes before the store it may still
    // use, and the store before the folder holding its file. Keep these declarations in this
    // order.
    TempDir dir;
    std::unique_ptr<SettingsStore> store = SettingsStore::Open(dir.Path());
    Engine engine;
    LogCapture log;

    // The node pointers below are null until Boot fills them, and the fixture never deletes what
    // they point to.
    SceneNode* root = nullptr;
    SceneNode* playerNode = nullptr;
    SceneNode* goods = nullptr;
    SceneNode* bar = nullptr;
    SceneNode* barFill = nullptr;
    SceneNode* enemiesNode = nullptr;
    SceneNode* enemyTemplate = nullptr;
    SceneNode* mapPanel = nullptr;
    SceneNode* arrow = nullptr;
    SceneNode* mapCamera = nullptr;
    std::vector<Shop*> shops;
    std::vector<Buyer*> buyers;
    std::vector<SceneNode*> birthPoints;

    // What the rules asked of the presentation side, in call order.
    std::vector<std::string> calls;
    // Keeps only the latest value for each node; a node that was never set has no entry.
    std::map<const SceneNode*, float> fills;
    std::map<const SceneNode*, std::string> sprites;
    // One entry for each request, so a node asked to face the camera in ten frames appears ten
    // times.
    std::vector<const SceneNode*> facing;
    // Runs on every presentation call, before it is recorded.
    std::function<void(const std::string&)> onCall;
    // Whether the screens' stand-in credits deliveries and runs the win judge.
    bool creditDeliveries = true;
    // Runs after the city is built, before the root starts.
    std::function<void()> beforeStart;

    // Notifications seen after the rules' own handlers, by identifier.
    std::map<uint16_t, int> seen;
    Shop* lastXiaDanShop = nullptr;
    Shop* lastTimeOutShop = nullptr;
    // Minus one here and in the next field means that no duration update has arrived yet.
    float lastRemainder = -1;
    int lastWaitTotal = -1;

    // Prepares the store, a fixed random seed and the component types, but builds no nodes: each
    // test calls Boot itself, after setting beforeStart or onCall if it needs them.
    void SetUp() override {
        SettingsStore::SetMain(store.get());
        RandomSource::Seed(1);
        RegisterLogicComponents();
    }

    Scene& S() { return engine.GetScene(); }
    SceneNode* Child(SceneNode* parent, const std::string& name) {
        return S().CreateNode(name, &parent->GetTransform());
    }

    // Builds the city and runs the first frame, in which the root starts the game.
    void Boot(int shopCount = 2, int buyerCount = 2, int birthCount = 3, int levelIndex = 0) {
        // Stored before the first frame starts the game, so the chosen level is already there to
        // be read.
        store->SetInt("CurLevelIndex", levelIndex);
        root = S().CreateNode("GameRoot");
        root->AddComponent<GameRoot>();

        playerNode = S().CreateNode("Player");
        auto* player = playerNode->AddComponent<Logic::Player>();
        bar = Child(playerNode, "RemainderDurationBar");
        barFill = Child(bar, "Fill");
        goods = Child(playerNode, "Goods");
        player->imgSliderRemainderDuration = barFill;
        player->objGoods = goods;

        SceneNode* shopsNode = S().CreateNode("Shops");
        shopsNode->AddComponent<Logic::ShopsMgr>();
        for (int i = 0; i < shopCount; ++i) {
            SceneNode* n = Child(shopsNode, "Shop " + std::to_string(i));
            // Shops stand along the x axis and buyers along z, ten units apart: with the defaults,
            // shops are at x 10 and 20 and buyers at z 10 and 20, so no two share a place.
            n->GetTransform().SetPosition({10.0f * float(i + 1), 0, 0});
            auto* shop = n->AddComponent<Shop>();
            Child(n, "MapMark");
            SceneNode* mark = Child(n, "ObjMakingMark");
            SceneNode* waitBar = Child(mark, "RemainderWaitBar");
            Child(Child(waitBar, "Image (1)"), "Image");
            shop->objMakingMark = mark;
            shop->spriteFoodIcon = "sprites/food" + std::to_string(i) + ".png";
            shops.push_back(shop);
        }

        SceneNode* buyersNode = S().CreateNode("Buyers");
        buyersNode->AddComponent<Logic::BuyerMgr>();
        for (int i = 0; i < buyerCount; ++i) {
            SceneNode* n = Child(buyersNode, "Buyer " + std::to_string(i));
            n->GetTransform().SetPosition({0, 0, 10.0f * float(i + 1)});
            auto* buyer = n->AddComponent<Buyer>();
            Child(n, "MapMark");
            SceneNode* waitMark = Child(n, "WaitMark");
            waitMark->GetTransform().SetLocalPosition({0, 2, 0});
            buyer->objWaitMark = waitMark;
            buyers.push_back(buyer);
        }

        enemiesNode = S().CreateNode("Enemies");
        enemiesNode->AddComponent<Logic::EnemyMgr>();
        enemyTemplate = Child(enemiesNode, "EnemyTemplate");
        enemyTemplate->AddComponent<Logic::Enemy>();
        // Switched off before the first frame, so the template enters the game inactive.
        enemyTemplate->SetActive(false);
        for (int i = 0; i < birthCount; ++i) {
            SceneNode* p = S().CreateNode("Birth " + std::to_string(i));
            p->tag = "EnemyBirthPoint";
            // The points lie at x 100, 200 and 300 with z 50, well away from the default shops and
            // buyers.
            p->GetTransform().SetPosition({100.0f * float(i + 1), 0, 50});
            birthPoints.push_back(p);
        }

        mapPanel = S().CreateNode("MapPanel");
        auto* map = mapPanel->AddComponent<Logic::MapViewUI>();
        arrow = Child(mapPanel, "Arrow");
        map->transTargetDir = arrow->GetTransform();
        mapCamera = S().CreateNode("MapCamera");
        mapCamera->GetTransform().SetPosition({0, 80, 0});
        mapCamera->AddComponent<Logic::MapCamera>();

        // The hooks must be in place before the first frame, because the rules may call them as
        // the root starts. beforeStart follows, so a test can still replace a hook or change a
        // node.
        InstallPresentation();
        if (beforeStart) beforeStart();
        engine.RunFrames(1, Dt);
        // Registered after the first frame so that these handlers come behind the rules' own.
        // Notifications sent during that frame are therefore missing from the counts.
        WatchBus();
    }

    void Record(const std::string& call) {
        // Since the observer runs first, it sees in the list only the calls made before this one.
        if (onCall) onCall(call);
        calls.push_back(call);
    }

    void InstallPresentation() {
        // The hooks are reached through a shared instance and capture this fixture, so they may be
        // called only while it lives; each Boot sets them again.
        auto& p = Logic::PresentationHooks::Ins();
        p.initScreens = [this](GameRoot&) { Record("screens"); };
        p.setCoin = [this](int coin) {
            // The balance is stored before the call is recorded, so onCall already reads the new
            // amount.
            store->SetInt("shopping_coin", coin);
            Record("coin " + std::to_string(coin));
        };
        p.popLevelInfo = [this](int index) { Record("levelInfo " + std::to_string(index)); };
        p.popWinPanel = [this] { Record("winPanel"); };
        p.popFailPanel = [this] { Record("failPanel"); };
        p.showMoneyEffect = [this](Vec3 at, int count) {
            // Coordinates are cut towards zero: a count of 5 at (10.9, 0, -0.5) is recorded as
            // "money 10,0,0 x5".
            Record("money " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + "," +
                   std::to_string(int(at.z)) + " x" + std::to_string(count));
            // With crediting off the call is still recorded, but no coins are added and the win
            // judge is not run from here.
            if (!creditDeliveries) return;
            Core::Mgrs::TimerMgr::Ins().StartTimer(
                [this] {
                    // Read when the timer fires, so the amount is that of the level current then,
                    // not at the moment of delivery.
                    int money = Logic::GameConfigMgr::Ins().CurLevelConfig().OrderMoney;
                    store->SetInt("shopping_coin", store->GetInt("shopping_coin", 0) + money);
                    LevelMgr::Ins().CurLevelCoinTotal += money;
                    // Must come after both totals are raised, or the judge would decide without
                    // this delivery.
                    LevelMgr::Ins().WinJudge();
                },
                0.6f);
        };
        p.playSoundByName = [this](const std::string& clip, Logic::GameAudioSource source,
                                   bool loop) {
            // The text is the clip, then the kind, then an optional loop: "sound a.mp3 music
            // loop". Every source other than background music is written as effect.
            Record(std::string("sound ") + clip +
                   (source == Logic::GameAudioSource::BackgroundMusic ? " music" : " effect") +
                   (loop ? " loop" : ""));
        };
        p.playUISound = [this](const std::string& clip) { Record("ui " + clip); };
        // Fills, sprites and facing bypass Record, so they neither lengthen the call list nor
        // trigger onCall.
        p.setFillAmount = [this](SceneNode& n, float v) { fills[&n] = v; };
        p.setSprite = [this](SceneNode& n, const std::string& s) { sprites[&n] = s; };
        p.faceMainCamera = [this](SceneNode& n) { facing.push_back(&n); };
    }

    void WatchBus() {
        auto& bus = Core::EventMgr::Ins();
        auto count = [this](uint16_t key) {
            // The key is captured by value because the handler outlives the call that made it.
            return Core::EventHandler([this, key](const EventArgs&) { ++seen[key]; });
        };
        for (auto id : {ELevelLife::OnLevelStart, ELevelLife::OnLevelWin, ELevelLife::OnLevelFail,
                        ELevelLife::OnLevelReset})
            bus.RegHandler(id, count(Core::EventKey(id)));
        for (auto id : {EOrder::OnOrderNaDao, EOrder::OnOrderSongDa, EOrder::OnMakeFinish,
                        EOrder::OnStartNextOrder})
            bus.RegHandler(id, count(Core::EventKey(id)));
        bus.RegHandler(EOrder::OnXiaDan, Core::EventHandler([this](const EventArgs& a) {
                           ++seen[Core::EventKey(EOrder::OnXiaDan)];
                           lastXiaDanShop = a.Get<Shop>(0);
                       }));
        bus.RegHandler(EOrder::OnOrderTimeOut, Core::EventHandler([this](const EventArgs& a) {
                           ++seen[Core::EventKey(EOrder::OnOrderTimeOut)];
                           lastTimeOutShop = a.Get<Shop>(0);
                       }));
        // Keeps only the latest values and does not count, so Seen stays at zero for this
        // identifier.
        bus.RegHandler(EOrder::OnUpdateRemainderDuration,
                       Core::EventHandler([this](const EventArgs& a) {
                           lastRemainder = a.Float(0);
                           lastWaitTotal = a.Int(1);
                       }));
    }

    template <Core::EventId E>
    int Seen(E id) {
        // Looking up an identifier that never arrived inserts a zero, which is why this method is
        // not const.
        return seen[Core::EventKey(id)];
    }
    template <Core::EventId E>
    void Notify(E id) {
        Core::EventMgr::Ins().Notify(id);
    }
    int CallCount(const std::string& call) const {
        int n = 0;
        // The whole text must match; each match adds one.
        for (auto& c : calls) n += c == call;
        return n;
    }

    int CallsStartingWith(const std::string& prefix) const {
        int n = 0;
        // Searching backwards from position 0 can match only at the start, so "money" counts
        // "money 10,0,0 x5" but not "ui money".
        for (auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }

    // Dereferences the shared pointer without a check, so call it only after Boot.
    Logic::Player& Courier() { return *Logic::Player::Ins; }
    LevelMgr& Level() { return LevelMgr::Ins(); }
    void Seconds(float s) { engine.RunSeconds(s, Dt); }

    Buyer* WaitingBuyer() {
        // When several buyers wait, the one built first is returned; null means none is waiting.
        for (auto* b : buyers)
            if (b->CurState() == BuyerState::WaitOrder) return b;
        return nullptr;
    }
    Shop* ShopIn(ShopState state) {
        for (auto* s : shops)
            if (s->CurState() == state) return s;
        return nullptr;
    }
    int BuyersIn(BuyerState state) const {
        int n = 0;
        for (auto* b : buyers) n += b->CurState() == state;
        return n;
    }

    // Waits for the goods of the open order, picks them up and delivers them by
    // touch, then lets the screens' delayed credit run.
    void DeliverOne() {
        // Steps one frame at a time and stops as soon as a shop has goods waiting; if one already
        // does, no frame runs. After 600 frames it gives up and the check below fails.
        for (int i = 0; i < 600 && !ShopIn(ShopState::Wait); ++i) engine.RunFrames(1, Dt);
        Shop* ready = ShopIn(ShopState::Wait);
        ASSERT_NE(ready, nullptr);
        // The touch is passed straight to the courier, so neither movement nor collision is needed
        // and positions do not matter to this step.
        Courier().OnTouchNode(ready->Node());
        // A failed ASSERT leaves only this helper; the calling test carries on unless it checks
        // for a fatal failure.
        ASSERT_TRUE(Courier().IsHaveOrder());
        Buyer* waiting = WaitingBuyer();
        ASSERT_NE(waiting, nullptr);
        Courier().OnTouchNode(waiting->Node());
        ASSERT_FALSE(Courier().IsHaveOrder());
        // Longer than the 0.6 second credit delay, so on return the coins have been added and the
        // win judge has run, provided creditDeliveries is on.
        Seconds(0.7f);
    }
};

}  // namespace DeliveryTest
