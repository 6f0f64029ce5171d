// The game screens: the coin balance and its counter, the intro, win and lose
// panels, the splash start, the delayed credit after a delivery and its pause, and
// the privacy page, which only opens web addresses.
#include "ui/tarvo_ui_controller.h"

#include <chrono>
#include <thread>

#include "engine/os/url_opener.h"
#include "engine/ui/button.h"
#include "logic/level_mgr.h"
#include "logic/presentation_hooks.h"
#include "tests/ui/presentation_fixture.h"

namespace PresentationTest {
namespace {

using Core::ELevelLife;
using Core::EOrder;

// Sets up the level table, audio and main camera but leaves the screens to Build, so that a test
// can first store a balance or level index, or change the level table, for the controller to find
// when it starts.
struct ScreensTest : PresentationFixture {
    Screens s;
    void SetUp() override {
        Logic::GameConfigMgr::Ins().OnInit();
        MakeAudio();
        MakeCamera();
    }
    void MakeCamera() { MakeMainCamera({0, 20, -20}, {0, 0, 0}); }
    // The one frame lets the new components start, which is when the label takes the stored
    // balance.
    void Build(bool uiCoins = false) {
        s = MakeScreens(uiCoins);
        Frames(1);
    }
    TarvoUIController& C() { return *s.controller; }
    int Stored() { return store->GetInt(TarvoUIController::COIN_KEY, 0); }
    int OrderMoney() { return Logic::GameConfigMgr::Ins().CurLevelConfig().OrderMoney; }
};

TEST_F(ScreensTest, StartHidesTheStickAndShowsTheBalanceOnInitShowsTheSplash) {
    // A negative balance is shown as stored at the start, unlike the running count, which stops at
    // zero.
    store->SetInt(TarvoUIController::COIN_KEY, -7);
    Build();
    EXPECT_FALSE(s.stick->ActiveSelf());
    EXPECT_EQ(s.label->text, "-7");
    EXPECT_EQ(C().opener.Get(), s.opener);
    EXPECT_EQ(C().coinEffectMgr.Get(), s.coins);
    EXPECT_FALSE(s.splash->ActiveSelf());

    store->SetInt(TarvoUIController::COIN_KEY, 12);
    SceneNode* rootNode = Node("GameRoot");
    auto* root = rootNode->AddComponent<GameRoot>();
    // Going through the hook rather than the controller also proves that the controller attached
    // itself to it. The label turning to 12 shows that this call reads the balance again, since 12
    // was written straight to the store.
    Logic::PresentationHooks::Ins().InitScreens(*root);
    EXPECT_EQ(C().gameRoot.Get(), root);
    EXPECT_EQ(s.label->text, "12");
    EXPECT_TRUE(s.splash->ActiveSelf());
}

TEST_F(ScreensTest, WritingTheBalanceStoresItAtOnceAndCountsTheLabel) {
    store->SetInt(TarvoUIController::COIN_KEY, 40);
    Build();
    C().SetCoin(-7);
    EXPECT_EQ(Stored(), -7);
    // Handed to the store's writer at once: it reaches the file with no other flush.
    for (int i = 0; i < 1000 && store->HasPendingChanges(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_EQ(s.label->text, "40");            // the count starts at the next update
    // The count lasts about a second: 30 frames of 1/60 s land inside it, and 31 more make 61,
    // just past its end.
    Frames(30);
    int halfway = std::stoi(s.label->text);
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 40);
    Frames(31);
    EXPECT_EQ(s.label->text, "0");  // the label never counts below zero

    // After a restart the label shows what was stored.
    engine.ResetScene();
    // The reset scene needs its audio, camera and screens built again. The store belongs to the
    // fixture, not the scene, so the -7 is still there to be read.
    Logic::GameConfigMgr::Ins().OnInit();
    MakeAudio();
    MakeCamera();
    Build();
    EXPECT_EQ(s.label->text, "-7");
}

TEST_F(ScreensTest, TheCountRunsOnGameTimeAndEarlierCountsKeepWriting) {
    Build();
    C().SetCoin(100);
    // One frame gets the count under way, so the freeze below holds a running count and not one
    // that has yet to start.
    Frames(1);
    Time::SetTimeScale(0);
    std::string held = s.label->text;
    Frames(120);
    EXPECT_EQ(s.label->text, held);
    Time::SetTimeScale(1);
    Frames(30);
    // The first count has run about 31 of its 60 frames here, so both write the label for a while.
    // The later one ends last, which is why the label settles on 50.
    C().SetCoin(50);  // counts from the stored 100 while the first count goes on
    Frames(61);
    EXPECT_EQ(s.label->text, "50");
    EXPECT_EQ(Stored(), 50);
}

TEST_F(ScreensTest, TheIntroPanelOfALevelIndexOpensWithTheClockPaused) {
    Build();
    struct Case {
        int index;
        const char* panel;
    };
    // Indices without a panel of their own, such as 5 and -1, fall back to the first intro.
    const Case cases[] = {
        {0, "Intro1"}, {1, "Intro2"}, {2, "Intro3"}, {5, "Intro1"}, {-1, "Intro1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The previous round left the stick shown, so both values are put back to make the checks
        // below prove what this call did.
        s.stick->SetActive(false);
        Time::SetTimeScale(1);
        C().PopLevelInfo(c.index);
        EXPECT_TRUE(s.stick->ActiveSelf());
        EXPECT_EQ(Time::TimeScale(), 0);
        SceneNode* panel = OpenPopup(c.panel);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Parent(), s.canvas);
        panel->GetComponent<Popup>()->Close();
        // Closing shrinks the panel over 0.25 s of unscaled time; 40 frames, about 0.67 s, cover
        // that and its removal.
        Frames(40);
        EXPECT_EQ(OpenPopup(c.panel), nullptr);
    }
}

TEST_F(ScreensTest, TheSplashStartBeginsTheLevelAndOpensItsIntro) {
    // Index 1 is the second level, hence Intro2 below. It is stored before the controller starts.
    store->SetInt("CurLevelIndex", 1);
    Build();
    s.splash->SetActive(true);
    Watch(ELevelLife::OnLevelStart, "start");
    C().OnClickStartGame();
    EXPECT_FALSE(s.splash->ActiveSelf());
    EXPECT_EQ(events, std::vector<std::string>{"start"});
    EXPECT_NE(OpenPopup("Intro2"), nullptr);
    EXPECT_EQ(Time::TimeScale(), 0);

    // The information control reopens it, pausing again.
    OpenPopup("Intro2")->GetComponent<Popup>()->Close();
    Frames(40);
    C().OnClickPopInfoBtn();
    EXPECT_NE(OpenPopup("Intro2"), nullptr);
    EXPECT_EQ(Time::TimeScale(), 0);
    // A fresh node each time; the closed one is gone.
    EXPECT_EQ(Popups("Intro2").size(), 1u);
}

TEST_F(ScreensTest, WinAndLosePanelsOpenWithoutPausingTheClock) {
    Build();
    Logic::PresentationHooks::Ins().PopWinPanel();
    EXPECT_NE(OpenPopup("Win"), nullptr);
    EXPECT_EQ(Time::TimeScale(), 1);
    Logic::PresentationHooks::Ins().PopFailPanel();
    EXPECT_NE(OpenPopup("Lose"), nullptr);
    EXPECT_EQ(Time::TimeScale(), 1);
}

TEST_F(ScreensTest, ADeliveryPlaysTheCoinSoundFliesCoinsAndCreditsLater) {
    store->SetInt(TarvoUIController::COIN_KEY, 10);
    Build();
    Watch(EOrder::OnStartNextOrder, "next order");
    Watch(ELevelLife::OnLevelWin, "win");
    // Twenty is the number of coins to fly, not the amount credited.
    Logic::PresentationHooks::Ins().ShowMoneyEffect({0, 2, 0}, 20);
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"coin"});
    EXPECT_EQ(s.coins->targetPos.Get(), &s.icon->GetTransform());
    SceneNode* coinParent = S().Find("CoinParent");
    ASSERT_NE(coinParent, nullptr);
    EXPECT_EQ(coinParent->Children().size(), 20u);

    // The two runs bracket the delay: nothing is credited after 0.55 s, and everything is after
    // 0.65 s.
    engine.RunSeconds(0.55f, Dt);
    EXPECT_EQ(Stored(), 10);
    EXPECT_TRUE(events.empty());
    engine.RunSeconds(0.1f, Dt);
    EXPECT_EQ(Stored(), 10 + OrderMoney());
    EXPECT_EQ(Logic::LevelMgr::Ins().CurLevelCoinTotal, OrderMoney());
    // Comparing the whole list also proves that no win was raised, as "win" is watched too.
    EXPECT_EQ(events, std::vector<std::string>{"next order"});
}

TEST_F(ScreensTest, TheCreditIsTheOrderMoneyWhateverFlewAndEachDeliveryCounts) {
    Build();
    C().ShowMoneyEffect({0, 0, 0}, 3);
    engine.RunSeconds(0.3f, Dt);
    // The second delivery comes before the first is credited, so two credits are pending at once
    // and neither may replace the other. With 3 coins and then none, each still pays the full
    // order money.
    C().ShowMoneyEffect({0, 0, 0}, 0);
    engine.RunSeconds(1.0f, Dt);
    EXPECT_EQ(Stored(), 2 * OrderMoney());
    EXPECT_EQ(Logic::LevelMgr::Ins().CurLevelCoinTotal, 2 * OrderMoney());
}

TEST_F(ScreensTest, TheCreditWaitsWhileTheIntroPanelPausesTheClock) {
    Build();
    C().ShowMoneyEffect({0, 0, 0}, 20);
    engine.RunSeconds(0.3f, Dt);
    C().OnClickPopInfoBtn();
    engine.RunSeconds(3.0f, Dt);
    EXPECT_EQ(Stored(), 0);
    // The coins stand still too.
    SceneNode* coinParent = S().Find("CoinParent");
    EXPECT_EQ(coinParent->Children().size(), 20u);

    OpenPopup("Intro1")->GetComponent<Popup>()->Close();
    // Game time before the pause counts: 0.3 + 0.25 = 0.55 s is still too early, and 0.1 s more
    // gives 0.65 s. This works out only if Close restarts the clock right away, without waiting
    // for the panel to finish shrinking.
    engine.RunSeconds(0.25f, Dt);
    EXPECT_EQ(Stored(), 0);
    engine.RunSeconds(0.1f, Dt);
    EXPECT_EQ(Stored(), OrderMoney());
}

TEST_F(ScreensTest, ACreditThatReachesATargetWinsTheLevel) {
    // The first delivery leaves the total one order short, so the next order starts. The second
    // meets the target exactly, which is enough to win, and then no further order is announced.
    Logic::GameConfigMgr::Ins().allLevelConfig[0].WinJudgeCoinNum = 2 * OrderMoney();
    Build();
    Watch(EOrder::OnStartNextOrder, "next order");
    Watch(ELevelLife::OnLevelWin, "win");
    C().ShowMoneyEffect({0, 0, 0}, 20);
    engine.RunSeconds(1.0f, Dt);
    C().ShowMoneyEffect({0, 0, 0}, 20);
    engine.RunSeconds(1.0f, Dt);
    EXPECT_EQ(events, (std::vector<std::string>{"next order", "win"}));
}

TEST_F(ScreensTest, ThePrivacyPageOpensOnlyWebAddressesWithoutAShell) {
    auto recorder = std::make_shared<RecordingUrlOpener>();
    // The opener is shared by the whole process, so the previous one is kept and put back at the
    // end.
    auto previous = Application::SetUrlOpener(recorder);
    Build();
    struct Case {
        const char* url;
        bool opened;
    };
    // The scheme matches in either case, but a host must follow it. A space or line break refuses
    // the address even after a valid beginning, and so does a character before the scheme.
    const Case cases[] = {
        {"https://tarvo.example/privacy", true},
        {"HTTP://tarvo.example/privacy?lang=zh", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"http:///privacy", false},
        {"https://tarvo.example/a b", false},
        {"https://tarvo.example/;\nrm -rf ~", false},
        {"-https://tarvo.example", false},
        {"ftp://tarvo.example/privacy", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Both records are emptied for each case, so the counts below belong to this address
        // alone.
        recorder->opened.clear();
        log.Clear();
        C().privacyUrl = c.url;
        C().OnClickBtnPrivacy();
        if (c.opened) {
            EXPECT_EQ(recorder->opened, std::vector<std::string>{c.url});
            EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
        } else {
            EXPECT_TRUE(recorder->opened.empty());
            EXPECT_EQ(log.Count(LogLevel::Error, "only http and https addresses are opened"), 1);
            // The refused address may itself hold a line break, which must not reach the log as
            // one and split the entry.
            for (const std::string& line : log.Texts(LogLevel::Error))
                EXPECT_EQ(line.find('\n'), std::string::npos);
        }
    }
    Application::SetUrlOpener(previous);
}

TEST_F(ScreensTest, ControlsReachTheControllerThroughSceneBindings) {
    Build();
    s.splash->SetActive(true);
    SceneNode* start = Node("StartButton", s.splash);
    auto* button = start->AddComponent<Button>();
    // A binding finds its target by node, component name and method name, all looked up as text,
    // so renaming the class or method breaks it without a compile error.
    button->onClick.bindings.push_back({s.root, "TarvoUIController", "OnClickStartGame"});
    button->Press();
    EXPECT_FALSE(s.splash->ActiveSelf());
    EXPECT_NE(OpenPopup("Intro1"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

}  // namespace
}  // namespace PresentationTest
