// The game screens: panels, the coin balance and its counter, the delayed credit.
#include "ui/tarvo_ui_controller.h"

#include <algorithm>

#include "core/events/event_mgr.h"
#include "core/util/util_number.h"
#include "engine/os/url_opener.h"
#include "engine/settings/settings_store.h"
#include "engine/time/frame_clock.h"
#include "engine/tween/tween.h"
#include "logic/game_config_mgr.h"
#include "logic/level_mgr.h"
#include "logic/presentation_hooks.h"
#include "ui/audio_manager.h"
#include "ui/widget_hooks.h"

void TarvoUIController::Reflect(FieldVisitor& v) {
    v.Field("introl1Panel", introl1Panel);
    v.Field("introl2Panel", introl2Panel);
    v.Field("introl3Panel", introl3Panel);
    v.Field("winPanel", winPanel);
    v.Field("losePanel", losePanel);
    v.Field("joystick", joystick);
    v.Field("splashPanel", splashPanel);
    v.Field("targetCoinT", targetCoinT);
    v.Field("coinText", coinText);
    v.Field("coinEffectMgr", coinEffectMgr);
    v.Field("opener", opener);
    v.Field("gameRoot", gameRoot);
    v.Field("privacyUrl", privacyUrl);
}

// The rules call the screens through their presentation hooks, which reach the
// controller that woke last, as they would through Ins.
void TarvoUIController::Awake() {
    SingletonMono<TarvoUIController>::Awake();
    auto& hooks = Logic::PresentationHooks::Ins();
    hooks.initScreens = [](GameRoot& root) { Ins->OnInit(root); };
    hooks.setCoin = [](int coin) { Ins->SetCoin(coin); };
    hooks.popLevelInfo = [](int index) { Ins->PopLevelInfo(index); };
    hooks.popWinPanel = [] { Ins->PopWinPanel(); };
    hooks.popFailPanel = [] { Ins->PopFailPanel(); };
    hooks.showMoneyEffect = [](Vec3 at, int count) { Ins->ShowMoneyEffect(at, count); };
    InstallWidgetHooks();
}

void TarvoUIController::Start() {
    opener = GetComponent<PopupOpener>();
    coinEffectMgr = Node().GetComponentInChildren<CoinEffectMgr>();
    // Room for the credits' routines: deliveries less than 0.6 s apart are rare.
    ReserveRoutines(4);
    joystick->SetActive(false);
    coinText->text = std::to_string(Coin());
}

void TarvoUIController::OnInit(GameRoot& root) {
    gameRoot = root;
    coinText->text = std::to_string(Coin());
    splashPanel->SetActive(true);
    using H = Core::EventHandler;
    auto& bus = Core::EventMgr::Ins();
    auto end = [self = Ref<TarvoUIController>(this)](const Core::EventArgs&) {
        if (self) self->EndAttempt();
    };
    bus.RegHandler(Core::ELevelLife::OnLevelFail, H(end));
    bus.RegHandler(Core::ELevelLife::OnLevelReset, H(end));
}

void TarvoUIController::EndAttempt() {
    ++_attempt;
}

int TarvoUIController::Coin() const {
    return SettingsStore::Main().GetInt(COIN_KEY, 0);
}

// The count is not tied to the controller, and an earlier count still running goes
// on writing the label until it ends.
void TarvoUIController::SetCoin(int v) {
    int from = Coin();
    Ref<Text> label = coinText;
    Tweens::ToInt([from] { return from; },
                  [label](int counter) { label->text = std::to_string(counter); }, std::max(v, 0),
                  1.0f);
    SettingsStore& settings = SettingsStore::Main();
    settings.SetInt(COIN_KEY, v);
    // The commit runs on the store's writer thread, off the frame.
    settings.FlushInBackground();
}

void TarvoUIController::PopWinPanel() {
    opener->popupTemplate = winPanel;
    opener->OpenPopup();
}

void TarvoUIController::PopFailPanel() {
    opener->popupTemplate = losePanel;
    opener->OpenPopup();
}

void TarvoUIController::PopLevelInfo(int index) {
    joystick->SetActive(true);
    opener->popupTemplate = index == 2 ? introl3Panel : index == 1 ? introl2Panel : introl1Panel;
    Time::SetTimeScale(0);
    opener->OpenPopup();
}

void TarvoUIController::OnClickStartGame() {
    splashPanel->SetActive(false);
    Core::EventMgr::Ins().Notify(Core::ELevelLife::OnLevelStart);
    PopLevelInfo(Logic::GameConfigMgr::Ins().CurLevelIndex());
}

void TarvoUIController::OnClickPopInfoBtn() {
    PopLevelInfo(Logic::GameConfigMgr::Ins().CurLevelIndex());
}

void TarvoUIController::ShowMoneyEffect(Vec3 startPos, int count) {
    CoinEffectMgr& coins = *coinEffectMgr;
    coins.targetPos = targetCoinT;
    AudioManager::Ins->PlayEffectSound("coin");
    coins.StartEffect(startPos, count);
    StartRoutine(AddMoneyRoutine(_attempt));
}

// Each credit reads the balance when it is made, so deliveries less than 0.6 s
// apart are all counted. The credit is the order money, whatever flew.
Routine TarvoUIController::AddMoneyRoutine(int attempt) {
    co_await WaitSeconds{0.6f};
    int money = Logic::GameConfigMgr::Ins().CurLevelConfig().OrderMoney;
    SetCoin(Util::SaturatingAdd(Coin(), money));
    if (attempt != _attempt) {
        if (onCreditAfterAttempt) onCreditAfterAttempt();
    } else {
        auto& level = Logic::LevelMgr::Ins();
        level.CurLevelCoinTotal = Util::SaturatingAdd(level.CurLevelCoinTotal, money);
        level.WinJudge();
    }
}

void TarvoUIController::OnClickBtnPrivacy() {
    Application::OpenURL(privacyUrl);
}
