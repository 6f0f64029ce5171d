// The panel animation state machine.
#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/scene/node_template.h"
#include "engine/ui/animator.h"
#include "engine/ui/canvas_group.h"
#include "tests/engine/ui_fixture.h"

namespace {

struct UIAnimator : UIFixture {
    // A popup panel: "Open" scales up from nothing and fades in, "Close" shrinks and ends in
    // "Closed"; the trigger "close" leaves "Open" for "Close".
    Animator* MakePanel(SceneNode* parent) {
        Image* img = MakeImage(parent, "Panel", {400, 300});
        auto* anim = img->Node().AddComponent<Animator>();
        AnimatorState open;
        open.name = "Open";
        open.scale = {{0, {0, 0, 0}}, {0.5f, {1, 1, 1}}};
        open.alpha = {{0, 0}, {0.25f, 1}};
        open.transitions = {{"close", "Close"}};
        AnimatorState close;
        close.name = "Close";
        close.scale = {{0.25f, {0, 0, 0}}, {0, {1, 1, 1}}};  // listed out of order on purpose
        close.next = "Closed";
        AnimatorState closed;
        closed.name = "Closed";
        closed.scale = {{0, {0, 0, 0}}};
        AnimatorState idle;
        idle.name = "Idle";
        idle.length = 1;
        idle.loop = true;
        anim->states = {close, closed, open, idle};
        anim->entryState = "Open";
        // Restart so the machine picks up the states given after it woke.
        img->Node().SetActive(false);
        img->Node().SetActive(true);
        return anim;
    }
};

TEST_F(UIAnimator, PanelOpensFromItsEntryStateAndClosesThroughItsStates) {
    Animator* anim = MakePanel(MakeCanvas());
    Transform& t = anim->GetTransform();
    EXPECT_EQ(anim->CurrentStateName(), "Open");
    EXPECT_EQ(t.LocalScale(), (Vec3{0, 0, 0}));
    EXPECT_FLOAT_EQ(anim->NormalizedTime(), 0);

    engine.RunFrames(10, 0.025f);  // 0.25 s
    EXPECT_NEAR(t.LocalScale().x, 0.5f, 1e-4f);
    EXPECT_NEAR(anim->NormalizedTime(), 0.5f, 1e-4f);
    auto* group = anim->Node().GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_NEAR(group->alpha, 1, 1e-4f);
    EXPECT_NEAR(anim->Node().GetComponent<Image>()->DrawColor().a, 1, 1e-4f);

    engine.RunFrames(20, 0.025f);  // past the end: the last frame holds
    EXPECT_EQ(anim->CurrentStateName(), "Open");
    EXPECT_EQ(t.LocalScale(), (Vec3{1, 1, 1}));
    EXPECT_NEAR(anim->NormalizedTime(), 1.5f, 1e-3f);

    anim->SetTrigger("close");
    EXPECT_EQ(anim->CurrentStateName(), "Close");
    engine.RunFrames(4, 0.025f);
    EXPECT_NEAR(t.LocalScale().y, 0.6f, 1e-4f);  // keys are sampled in time order
    engine.RunFrames(8, 0.025f);
    EXPECT_EQ(anim->CurrentStateName(), "Closed");
    EXPECT_EQ(t.LocalScale(), (Vec3{0, 0, 0}));

    // A trigger no transition of the current state takes waits for one that does.
    anim->SetTrigger("close");
    EXPECT_EQ(anim->CurrentStateName(), "Closed");
    EXPECT_TRUE(anim->Play("Open", 1));
    EXPECT_EQ(anim->CurrentStateName(), "Open");
    engine.Frame(0.025f);
    EXPECT_EQ(anim->CurrentStateName(), "Close");

    // Looping clips count their loops.
    anim->Play("Idle");
    engine.RunFrames(60, 0.025f);
    EXPECT_NEAR(anim->NormalizedTime(), 1.5f, 1e-3f);

    LogCapture log;
    EXPECT_FALSE(anim->Play("Missing"));
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    EXPECT_EQ(log.Count(LogLevel::Error, "/Canvas/Panel: Animator has no state 'Missing'"), 1);

    // Activating the node again starts over at the entry state.
    anim->Node().SetActive(false);
    anim->Node().SetActive(true);
    EXPECT_EQ(anim->CurrentStateName(), "Open");
    EXPECT_EQ(t.LocalScale(), (Vec3{0, 0, 0}));
}

TEST_F(UIAnimator, UnscaledPanelsPlayWhileTheClockIsPaused) {
    SceneNode* canvas = MakeCanvas();
    Animator* scaled = MakePanel(canvas);
    Animator* unscaled = MakePanel(canvas);
    unscaled->updateMode = AnimatorUpdateMode::UnscaledTime;
    engine.Clock().SetTimeScale(0);
    engine.RunFrames(30, 0.025f);
    EXPECT_EQ(scaled->GetTransform().LocalScale(), (Vec3{0, 0, 0}));
    EXPECT_EQ(unscaled->GetTransform().LocalScale(), (Vec3{1, 1, 1}));
}

TEST_F(UIAnimator, CopiesOfAPanelTemplateCarryTheirStates) {
    Animator* anim = MakePanel(MakeCanvas());
    auto tmpl = NodeTemplate::FromNode(anim->Node(), "Panel");
    SceneNode* copy =
        scene.Instantiate(*tmpl, &anim->GetTransform().Parent()->Node().GetTransform());
    auto* copied = copy->GetComponent<Animator>();
    ASSERT_EQ(copied->states.size(), 4u);
    EXPECT_EQ(copied->CurrentStateName(), "Open");
    engine.RunFrames(20, 0.025f);
    copied->SetTrigger("close");
    engine.RunFrames(20, 0.025f);
    EXPECT_EQ(copied->CurrentStateName(), "Closed");
}

}  // namespace
