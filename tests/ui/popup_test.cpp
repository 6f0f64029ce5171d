// Popups: a fresh panel under the canvas with a dimming background right behind it,
// the background fading on unscaled time, closing through "Close", resuming the
// clock and leaving the panel inactive; and the panels' level buttons.
#include "ui/popup.h"

#include "engine/ui/button.h"
#include "tests/ui/presentation_fixture.h"

namespace PresentationTest {
namespace {

using Core::ELevelLife;

// Follows a popup from opening to destruction and checks what the buttons on a panel set off.
// Setup gives a canvas, a header and an opener holding a panel template; opening clones that
// template under the canvas with a background behind it. Tests then step the engine in frames of
// 1/60 s to reach chosen moments of the fade, the growth and the delayed destruction. The game
// clock's scale is shared with the popup code, so tests that care about it set it before acting
// and read it back afterwards.
struct PopupTest : PresentationFixture {
    SceneNode* canvas = nullptr;
    PopupOpener* opener = nullptr;
    void SetUp() override {
        canvas = MakeCanvas();
        Node("Header", canvas)->AddComponent<Image>();
        SceneNode* host = Node("Screens", canvas);
        opener = host->AddComponent<PopupOpener>();
        opener->popupTemplate = Named(PanelTemplate("Panel"));
        // The opener looks up its canvas by the end of its first frame, so this must run before a
        // test opens anything.
        Frames(1);
    }
    // Searches afresh on every call, so it gives null once the background is gone;
    // BackgroundImage() dereferences the result and may only be used while a popup is up.
    SceneNode* Background() { return S().Find("PopupBackground"); }
    Image* BackgroundImage() { return Background()->GetComponent<Image>(); }
};

TEST_F(PopupTest, OpeningPutsAFreshPanelOverADimmingBackground) {
    EXPECT_EQ(opener->m_canvas.Get(), canvas->GetComponent<Canvas>());
    Time::SetTimeScale(0);
    opener->OpenPopup();
    SceneNode* panel = OpenPopup("Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Parent(), canvas);
    // No frame has run yet, so this is the first key of "Open", scale zero, already applied by the
    // opening itself.
    EXPECT_EQ(panel->GetTransform().LocalScale(), Vec3(0, 0, 0));
    EXPECT_EQ(panel->GetComponent<Animator>()->CurrentStateName(), "Open");

    SceneNode* background = Background();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->Parent(), canvas);
    // The background has to be the sibling just before the panel, so that it covers the rest of
    // the canvas but not the panel.
    EXPECT_EQ(background->GetTransform().SiblingIndex() + 1, panel->GetTransform().SiblingIndex());
    EXPECT_EQ(background->GetTransform().LocalScale(), Vec3(1, 1, 1));
    Vec2 size = background->GetComponent<RectTransform>()->Size();
    EXPECT_NEAR(size.x, 1280, 1e-3);
    EXPECT_NEAR(size.y, 720, 1e-3);
    Image& image = *BackgroundImage();
    EXPECT_TRUE(image.sprite.empty());
    EXPECT_NEAR(image.color.r, 10.0f / 255, 1e-6);
    EXPECT_NEAR(image.color.a, 0.6f, 1e-6);
    // The fade drives the renderer's alpha from 0 to 1, while the image's own color keeps its
    // alpha of 0.6 throughout.
    EXPECT_EQ(image.RendererAlpha(), 0);

    // Fade and growth run while the game clock stands still.
    Frames(12);
    EXPECT_NEAR(image.RendererAlpha(), 0.5f, 0.05f);
    // 12 + 13 = 25 frames, about 0.417 s: past the end of both the fade, which was half done at
    // 0.2 s, and the 0.25 s growth.
    Frames(13);
    EXPECT_NEAR(image.RendererAlpha(), 1.0f, 1e-6);
    EXPECT_NEAR(panel->GetTransform().LocalScale().x, 1.0f, 1e-6);
    EXPECT_EQ(Time::TimeScale(), 0);
}

TEST_F(PopupTest, ClosingFadesResumesTheClockAndDestroysThePanel) {
    Time::SetTimeScale(0);
    opener->OpenPopup();
    SceneNode* panel = OpenPopup("Panel");
    // Turns false when the node is destroyed; the raw panel pointer must not be used after that
    // point.
    Ref<SceneNode> handle(panel);
    Frames(30);
    panel->GetComponent<Popup>()->Close();
    // Closing restores the clock and switches the state within the call, before any frame runs.
    EXPECT_EQ(Time::TimeScale(), 1);
    EXPECT_EQ(panel->GetComponent<Animator>()->CurrentStateName(), "Close");
    Frames(6);
    EXPECT_NEAR(BackgroundImage()->RendererAlpha(), 0.5f, 0.05f);
    Frames(20);  // 26 frames: just under 0.5 s
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_NE(Background(), nullptr);
    // 6 + 20 + 5 = 31 frames, about 0.517 s, which is just past the half second.
    Frames(5);
    EXPECT_FALSE(handle);  // gone with its background, not kept inactive
    EXPECT_EQ(Background(), nullptr);
    EXPECT_EQ(Popups("Panel").size(), 0u);

    opener->OpenPopup();
    EXPECT_EQ(Popups("Panel").size(), 1u);
    EXPECT_NE(OpenPopup("Panel"), nullptr);
}

TEST_F(PopupTest, APanelNotInOpenStillClosesWithoutSwitchingState) {
    opener->OpenPopup();
    SceneNode* panel = OpenPopup("Panel");
    Ref<SceneNode> handle(panel);
    auto* animator = panel->GetComponent<Animator>();
    animator->Play("Close");
    // Renaming the second state leaves Close() no state of that name to play, yet the panel must
    // still be destroyed on time.
    animator->states[1].name = "Shrink";  // nothing called "Close" any more
    animator->Play("Shrink");
    panel->GetComponent<Popup>()->Close();
    EXPECT_EQ(animator->CurrentStateName(), "Shrink");
    Frames(31);
    EXPECT_FALSE(handle);
    EXPECT_EQ(Background(), nullptr);
}

TEST_F(PopupTest, ClosingAPopupThatNeverOpenedIsReportedAndChangesNothing) {
    // Cloned straight from the template, bypassing the opener, so this popup has no background and
    // was never opened.
    SceneNode* stray = S().Instantiate(*opener->popupTemplate.value, &canvas->GetTransform());
    stray->SetActive(true);
    // Neither 0 nor 1, so a refused close that still resumed the clock would show up as 1.
    Time::SetTimeScale(0.5f);
    auto* button = Node("CloseButton", stray)->AddComponent<Button>();
    button->onClick.bindings.push_back({stray, "Popup", "Close"});
    button->Press();
    EXPECT_EQ(log.Count(LogLevel::Error, "Popup.Close on '/Canvas/Panel(Clone)'"), 1);
    EXPECT_EQ(Time::TimeScale(), 0.5f);
    // Longer than the 31 frames a real close needs, so a destruction scheduled by mistake would
    // have happened by now.
    Frames(40);
    EXPECT_TRUE(stray->ActiveSelf());
}

TEST_F(PopupTest, AMissingTemplateOrCanvasIsReported) {
    opener->popupTemplate = {};
    auto* button = Node("OpenButton", canvas)->AddComponent<Button>();
    button->onClick.bindings.push_back({&opener->Node(), "PopupOpener", "OpenPopup"});
    button->Press();
    EXPECT_EQ(log.Count(LogLevel::Error, "popupTemplate"), 1);

    SceneNode* lone = Node("Elsewhere");
    // The lookup accepts active nodes only, so hiding the canvas is enough to make it fail; the
    // new opener sits outside the canvas and still gets its first frame.
    canvas->SetActive(false);
    lone->AddComponent<PopupOpener>();
    Frames(1);
    EXPECT_EQ(log.Count(LogLevel::Error, "no active node named \"Canvas\""), 1);
}

TEST_F(PopupTest, PanelButtonsResetTheLevelThenStartTheNextOrRestart) {
    // All six level events are watched under their numeric keys, so the comparison below catches
    // an extra event or a wrong order as well as a missing one.
    for (auto id :
         {ELevelLife::OnLevelStart, ELevelLife::OnLevelWin, ELevelLife::OnLevelFail,
          ELevelLife::OnLevelReset, ELevelLife::OnLevelRestart, ELevelLife::OnStartNextLevel})
        Watch(id, std::to_string(Core::EventKey(id)));
    opener->OpenPopup();
    SceneNode* panel = OpenPopup("Panel");
    struct Case {
        const char* operation;
        std::vector<std::string> events;
    };
    const Case cases[] = {{"OnClickNextLevel", {"3", "5"}}, {"OnClickResetLevel", {"3", "4"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        events.clear();
        auto* button = Node(c.operation, panel)->AddComponent<Button>();
        button->onClick.bindings.push_back({panel, "PanelHandler", c.operation});
        button->Press();
        EXPECT_EQ(events, c.events);
    }
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

TEST_F(PopupTest, TheIntroStartButtonShowsTheStick) {
    // Reuses the canvas from setup, because MakeScreens() only makes one when none is found.
    Screens s = MakeScreens();
    MakeAudio();
    Frames(1);
    EXPECT_FALSE(s.stick->ActiveSelf());
    opener->OpenPopup();
    SceneNode* panel = OpenPopup("Panel");
    auto* button = Node("Go", panel)->AddComponent<Button>();
    button->onClick.bindings.push_back({panel, "PanelHandler", "OnClickStartBtn"});
    // One press runs both bindings: the handler shows the stick and the popup starts closing.
    button->onClick.bindings.push_back({panel, "Popup", "Close"});
    button->Press();
    EXPECT_TRUE(s.stick->ActiveSelf());
    EXPECT_EQ(Time::TimeScale(), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

}  // namespace
}  // namespace PresentationTest
