// The late-order notice: a time-out shows what it cost beside the coin counter, in the
// settings' language, with the "late" clip, for a couple of seconds.
#include "ui/late_order_notice.h"

#include "core/events/event_mgr.h"
#include "core/language.h"
#include "engine/ui/text.h"
#include "logic/game_config_mgr.h"
#include "tests/ui/presentation_fixture.h"
#include "ui/game_settings.h"

namespace PresentationTest {
namespace {

TEST(LateOrderNoticeWords, NameTheChargeInEitherLanguage) {
    TempDir dir;
    auto store = SettingsStore::Open(dir.Path());
    SettingsStore::SetMain(store.get());
    struct Case {
        int language, coins;
        const char* words;
    };
    // Words takes the charge as a positive number and adds the sign itself, as U+2212; a plain
    // hyphen would fail the comparison.
    const Case cases[] = {{0, 10, "Late order \u221210"},
                          {0, 20, "Late order \u221220"},
                          {1, 10, "订单超时 \u221210"}};
    for (const Case& c : cases) {
        GameLanguage::Set(c.language);
        EXPECT_EQ(LateOrderNotice::Words(c.coins), c.words);
    }
    // Language and main store are global, so both are put back for later tests, and the store
    // pointer is cleared before the local store is destroyed.
    GameLanguage::Set(0);
    SettingsStore::SetMain(nullptr);
}

struct LateNotice : PresentationFixture {
    // These initializers run after the base fixture's constructor, which has by then added the
    // clips MakeAudio looks up.
    AudioManager* audioMgr = MakeAudio();
    SceneNode* canvas = MakeCanvas();
    SceneNode* node = Node("LateNotice", canvas);
    Text* label = nullptr;
    LateOrderNotice* notice = nullptr;

    void SetUp() override {
        Logic::GameConfigMgr::Ins().OnInit();  // the level table
        node->AddComponent<RectTransform>();
        label = node->AddComponent<Text>();
        notice = node->AddComponent<LateOrderNotice>();
        Frames(2);
    }
};

TEST_F(LateNotice, ATimeOutShowsTheChargeWithItsSoundThenTheNoticeGoes) {
    EXPECT_FALSE(label->Enabled());
    Core::EventMgr::Ins().Notify(Core::EOrder::OnOrderTimeOut);
    int half = Logic::GameConfigMgr::Ins().CurLevelConfig().OrderMoney / 2;
    EXPECT_TRUE(label->Enabled());
    EXPECT_EQ(label->text, LateOrderNotice::Words(half));
    EXPECT_EQ(Sounding("UI"), std::vector<std::string>{"late"});
    // Stops two frames short of the end, then runs two past it: were showSeconds 2, that is about
    // 118 of 120 frames and then 122. The slack absorbs rounding in the division.
    Frames(int(notice->showSeconds / Dt) - 2);
    EXPECT_TRUE(label->Enabled());
    Frames(4);
    EXPECT_FALSE(label->Enabled());
}

}  // namespace
}  // namespace PresentationTest
