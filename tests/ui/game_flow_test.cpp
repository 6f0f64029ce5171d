// The delivery rules with the real screens and sounds: the splash start, the intro
// panel's pause, deliveries credited by the screens, the win panel leading to the
// next level's intro, and the lose panel's retry without one.
#include "engine/ui/button.h"
#include "tests/logic/delivery_fixture.h"
#include "tests/ui/presentation_fixture.h"

namespace PresentationTest {
namespace {

using Core::ELevelLife;

struct GameFlow : DeliveryTest::City, SceneBuilder {
    AudioModule& audio = engine.AddModule(std::make_unique<AudioModule>(nullptr, "no-sounds"));
    UIModule& ui = engine.AddModule(std::make_unique<UIModule>());
    Screens s;

    Scene& S() override { return engine.GetScene(); }
    AudioClips& Clips() override { return audio.Clips(); }

    void SetUp() override {
        DeliveryTest::City::SetUp();
        Screen::SetSize(1280, 720);
        RegisterUIComponents();
        RegisterRenderComponents();
        RegisterAudioComponents();
        RegisterPresentationComponents();
        for (const char* name : {"coin", "late", "win", "lose", "music1", "music2", "moto"})
            audio.Clips().Add(audiotest::Tone(name, 0.5f));
        // The real screens and sounds take over from the fixture's stand-ins; the
        // city's bars are plain nodes, so its widget stand-ins stay.
        beforeStart = [this] {
            auto& hooks = Logic::PresentationHooks::Ins();
            auto fill = hooks.setFillAmount;
            auto sprite = hooks.setSprite;
            auto face = hooks.faceMainCamera;
            MakeAudio();
            SceneNode* cam = S().CreateNode("Main Camera");
            cam->tag = "MainCamera";
            cam->GetTransform().SetPosition({0, 30, -30});
            cam->GetTransform().LookAt({0, 0, 0});
            cam->AddComponent<Camera>();
            s = MakeScreens();
            hooks.setFillAmount = fill;
            hooks.setSprite = sprite;
            hooks.faceMainCamera = face;
        };
    }

    std::vector<std::string> Sounding(const std::string& source) {
        return audio.Headless()->Sounding("/Audio/" + source);
    }
    int Balance() { return store->GetInt("shopping_coin", 0); }
    // A button on `parent` bound to operations of components on `target`.
    void Click(SceneNode* parent, SceneNode* target,
               std::vector<std::pair<std::string, std::string>> ops) {
        auto* button = S().CreateNode("Button", &parent->GetTransform())->AddComponent<Button>();
        for (auto& [component, operation] : ops)
            button->onClick.bindings.push_back({target, component, operation});
        button->Press();
    }
    // Picks the goods of the open order up and hands them over, leaving the
    // delayed credit pending.
    void HandOver() {
        for (int i = 0; i < 600 && !ShopIn(Logic::ShopState::Wait); ++i) engine.RunFrames(1, Dt);
        Logic::Shop* ready = ShopIn(Logic::ShopState::Wait);
        ASSERT_NE(ready, nullptr);
        Courier().OnTouchNode(ready->Node());
        Logic::Buyer* waiting = WaitingBuyer();
        ASSERT_NE(waiting, nullptr);
        Courier().OnTouchNode(waiting->Node());
        ASSERT_FALSE(Courier().IsHaveOrder());
    }
    void StartLevel(const std::string& intro) {
        Click(s.splash, s.root, {{"TarvoUIController", "OnClickStartGame"}});
        CloseIntro(intro);
        Seconds(0.6f);
    }
    void CloseIntro(const std::string& name) {
        SceneNode* intro = OpenPopup(name);
        ASSERT_NE(intro, nullptr);
        Click(intro, intro, {{"PanelHandler", "OnClickStartBtn"}, {"Popup", "Close"}});
    }
};

TEST_F(GameFlow, ALevelIsStartedPlayedWonAndTheNextOneIntroduced) {
    store->SetInt("shopping_coin", 5);
    Boot(2, 2);
    EXPECT_TRUE(s.splash->ActiveSelf());
    EXPECT_FALSE(s.stick->ActiveSelf());
    EXPECT_EQ(s.label->text, "5");

    Click(s.splash, s.root, {{"TarvoUIController", "OnClickStartGame"}});
    EXPECT_FALSE(s.splash->ActiveSelf());
    EXPECT_TRUE(Level().InGaming);
    EXPECT_EQ(Sounding("Music"), std::vector<std::string>{"music1"});
    EXPECT_EQ(Time::TimeScale(), 0);
    // The clock stands still under the intro: no order advances.
    Seconds(10);
    EXPECT_EQ(ShopIn(Logic::ShopState::Wait), nullptr);
    CloseIntro("Intro1");
    EXPECT_TRUE(s.stick->ActiveSelf());
    EXPECT_EQ(Time::TimeScale(), 1);

    const int money = Logic::GameConfigMgr::Ins().CurLevelConfig().OrderMoney;
    DeliverOne();
    EXPECT_EQ(Balance(), 5 + money);
    EXPECT_EQ(Level().CurLevelCoinTotal, money);
    EXPECT_EQ(Seen(Core::EOrder::OnStartNextOrder), 1);
    Seconds(1.1f);
    EXPECT_EQ(s.label->text, std::to_string(5 + money));
    DeliverOne();
    DeliverOne();  // the third delivery reaches the first level's order target
    EXPECT_EQ(Seen(ELevelLife::OnLevelWin), 1);
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"win"});
    SceneNode* win = OpenPopup("Win");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(Time::TimeScale(), 1);
    EXPECT_EQ(Logic::GameConfigMgr::Ins().CurLevelIndex(), 1);

    Click(win, win, {{"PanelHandler", "OnClickNextLevel"}, {"Popup", "Close"}});
    EXPECT_EQ(Level().CurLevelCoinTotal, 0);
    EXPECT_NE(OpenPopup("Intro2"), nullptr);
    EXPECT_EQ(Logic::EnemyMgr::Ins->AllEnemy().size(), 10u);
    EXPECT_EQ(Balance(), 5 + 3 * money);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

TEST_F(GameFlow, ALostLevelIsRetriedWithoutAnIntro) {
    Boot(2, 2, 3, 1);
    Click(s.splash, s.root, {{"TarvoUIController", "OnClickStartGame"}});
    CloseIntro("Intro2");
    Seconds(0.6f);
    Courier().OnTouchNode(Logic::EnemyMgr::Ins->AllEnemy()[0]->Node());
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"lose"});
    SceneNode* lose = OpenPopup("Lose");
    ASSERT_NE(lose, nullptr);
    Click(lose, lose, {{"PanelHandler", "OnClickResetLevel"}, {"Popup", "Close"}});
    EXPECT_TRUE(Level().InGaming);
    EXPECT_EQ(Popups("Intro2").size(), 0u);  // the first one closed and went; no new one
    EXPECT_EQ(Time::TimeScale(), 1);
    EXPECT_EQ(Logic::GameConfigMgr::Ins().CurLevelIndex(), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

// A delivery whose credit is still waiting when the level is lost, or retried,
// happened: its coins reach the balance when due. It belonged to the attempt that
// ended, though, so it neither judges the level (no win of a lost level, no next
// order behind the lose panel) nor counts toward the retry's total.
TEST_F(GameFlow, ALossWithinTheCreditsWaitPaysTheCoinsWithoutJudging) {
    Boot(2, 2, 3, 1);
    StartLevel("Intro2");
    HandOver();
    Seconds(0.2f);
    Courier().OnTouchNode(Logic::EnemyMgr::Ins->AllEnemy()[0]->Node());
    Seconds(2);
    const int money = Logic::GameConfigMgr::Ins().CurLevelConfig().OrderMoney;
    ASSERT_GT(money, 0);
    EXPECT_EQ(Balance(), money);
    EXPECT_EQ(Seen(ELevelLife::OnLevelWin), 0);
    EXPECT_EQ(Seen(Core::EOrder::OnStartNextOrder), 0);
    EXPECT_EQ(Popups("Win").size(), 0u);
    EXPECT_EQ(Logic::GameConfigMgr::Ins().CurLevelIndex(), 1);
    EXPECT_FALSE(Level().InGaming);
}

TEST_F(GameFlow, ARetryWithinTheCreditsWaitPaysTheCoinsOutsideTheNewAttempt) {
    Boot(2, 2, 3, 1);
    StartLevel("Intro2");
    HandOver();
    Seconds(0.2f);
    Notify(ELevelLife::OnLevelReset);
    Notify(ELevelLife::OnLevelRestart);
    Seconds(2);
    EXPECT_EQ(Balance(), Logic::GameConfigMgr::Ins().CurLevelConfig().OrderMoney);
    EXPECT_EQ(Level().CurLevelCoinTotal, 0);
    EXPECT_EQ(Seen(Core::EOrder::OnStartNextOrder), 0);
    EXPECT_EQ(BuyersIn(Logic::BuyerState::WaitOrder), 1);
    EXPECT_TRUE(Level().InGaming);
}

// Behind the lose panel the player cannot act: the open order neither counts down
// nor charges its time-out; the retry opens a fresh one that does.
TEST_F(GameFlow, ALostLevelChargesNoTimeOutUntilTheRetry) {
    store->SetInt("shopping_coin", 100);
    Boot(2, 2, 3, 1);
    StartLevel("Intro2");
    Logic::Buyer* waiting = WaitingBuyer();
    ASSERT_NE(waiting, nullptr);
    Courier().OnTouchNode(Logic::EnemyMgr::Ins->AllEnemy()[0]->Node());
    float left = waiting->RemainderDuration();
    Seconds(300);
    EXPECT_EQ(Seen(Core::EOrder::OnOrderTimeOut), 0);
    EXPECT_EQ(Balance(), 100);
    EXPECT_EQ(waiting->RemainderDuration(), left);

    SceneNode* lose = OpenPopup("Lose");
    ASSERT_NE(lose, nullptr);
    Click(lose, lose, {{"PanelHandler", "OnClickResetLevel"}, {"Popup", "Close"}});
    EXPECT_EQ(BuyersIn(Logic::BuyerState::WaitOrder), 1);
    Seconds(float(Logic::GameConfigMgr::Ins().CurLevelConfig().BuyerMaxWaitDuration) + 1);
    EXPECT_EQ(Seen(Core::EOrder::OnOrderTimeOut), 1);
    EXPECT_EQ(Balance(), 100 - Logic::GameConfigMgr::Ins().CurLevelConfig().OrderMoney / 2);
}

}  // namespace
}  // namespace PresentationTest

namespace PresentationTest {
namespace {

int CountNodes(SceneNode& root) {
    int n = 0;
    std::vector<Transform*> open{&root.GetTransform()};
    while (!open.empty()) {
        Transform* t = open.back();
        open.pop_back();
        ++n;
        for (int i = 0; i < t->ChildCount(); ++i) open.push_back(t->GetChild(i));
    }
    return n;
}

// Every panel a level opens is gone again once it closes, so a long session
// holds as many nodes at its fiftieth level as at its second.
TEST_F(GameFlow, TheSceneDoesNotGrowFromLevelToLevel) {
    Boot(2, 2);
    Click(s.splash, s.root, {{"TarvoUIController", "OnClickStartGame"}});
    CloseIntro("Intro1");
    std::map<int, int> nodesAfter;
    for (int won = 1; won <= 50; ++won) {
        int before = Seen(ELevelLife::OnLevelWin);
        for (int i = 0; i < 10 && Seen(ELevelLife::OnLevelWin) == before; ++i) DeliverOne();
        ASSERT_EQ(Seen(ELevelLife::OnLevelWin), before + 1) << "level " << won;
        SceneNode* win = OpenPopup("Win");
        ASSERT_NE(win, nullptr);
        Click(win, win, {{"PanelHandler", "OnClickNextLevel"}, {"Popup", "Close"}});
        int index = Logic::GameConfigMgr::Ins().CurLevelIndex();
        CloseIntro(index == 0 ? "Intro1" : index == 1 ? "Intro2" : "Intro3");
        Seconds(1.5f);  // the panels' closing fades and the coins' flights end
        nodesAfter[won] = CountNodes(S().Root());
    }
    // Levels 2 and 50 leave the game at the same level index (2), with the same enemies.
    EXPECT_EQ(nodesAfter[50], nodesAfter[2]);
    EXPECT_EQ(nodesAfter[49], nodesAfter[1]);
    EXPECT_EQ(Popups("Win").size(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

// The balance and the level total stop at the stored integer's limits.
TEST_F(GameFlow, CoinsSaturateAtTheLimitsOfTheStoredInteger) {
    store->SetInt("shopping_coin", INT32_MAX - 5);
    Boot(2, 2);
    Click(s.splash, s.root, {{"TarvoUIController", "OnClickStartGame"}});
    CloseIntro("Intro1");
    DeliverOne();
    EXPECT_EQ(Balance(), INT32_MAX);
    Seconds(1.1f);
    EXPECT_EQ(s.label->text, std::to_string(INT32_MAX));

    store->SetInt("shopping_coin", INT32_MIN + 5);
    Level().CurLevelCoinTotal = INT32_MIN + 1;
    Seconds(61);  // the open order runs out: half of the order money is taken
    ASSERT_EQ(Seen(Core::EOrder::OnOrderTimeOut), 1);
    EXPECT_EQ(Balance(), INT32_MIN);
    EXPECT_EQ(Level().CurLevelCoinTotal, INT32_MIN);
    Seconds(1.1f);
    EXPECT_EQ(s.label->text, "0");  // the counter shows no less than 0

    Level().CurLevelCoinTotal = INT32_MAX - 1;
    DeliverOne();  // the level total tops out, which reaches the coin target
    EXPECT_EQ(Level().CurLevelCoinTotal, INT32_MAX);
    EXPECT_EQ(Seen(ELevelLife::OnLevelWin), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

}  // namespace
}  // namespace PresentationTest
