// The screen note shows its text for its time, then its band goes; a second note restarts it.
#include "engine/ui/screen_note.h"

#include "engine/scene/scene_node.h"
#include "engine/ui/text.h"
#include "tests/engine/ui_fixture.h"

namespace {

struct ScreenNoteTest : UIFixture {
    // The note's band, or null; its text.
    SceneNode* Band() { return scene.FindPath("/Canvas/ScreenNote/Band"); }
    std::string Shown() {
        SceneNode* band = Band();
        if (!band || !band->ActiveInHierarchy()) return "";
        return band->GetComponentInChildren<Text>()->text;
    }
};

TEST_F(ScreenNoteTest, ShowsForItsSecondsThenGoesAndAShowRestartsTheTime) {
    MakeCanvas();
    engine.Frame(1.0f / 60);
    ASSERT_TRUE(ScreenNote::Show(scene, "Screenshot saved", 2));
    engine.RunSeconds(1.9f, 1.0f / 60);
    EXPECT_EQ(Shown(), "Screenshot saved");
    engine.RunSeconds(0.2f, 1.0f / 60);
    EXPECT_EQ(Shown(), "");

    // One note node serves every note; a new one starts its own two seconds.
    ScreenNote::Show(scene, "first", 2);
    engine.RunSeconds(1.5f, 1.0f / 60);
    ScreenNote::Show(scene, "second", 2);
    engine.RunSeconds(1.5f, 1.0f / 60);
    EXPECT_EQ(Shown(), "second");
    EXPECT_EQ(scene.FindComponents<ScreenNote>().size(), 1u);
    // The time scale does not stretch it: a paused game still sees it go.
    engine.Clock().SetTimeScale(0);
    engine.RunSeconds(0.6f, 1.0f / 60);
    EXPECT_EQ(Shown(), "");
}

TEST_F(ScreenNoteTest, SceneWithoutACanvasHasNoNote) {
    EXPECT_EQ(ScreenNote::Show(scene, "Screenshot saved", 2), nullptr);
}

}  // namespace
