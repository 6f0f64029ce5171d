// The delivery game's screens and its coin balance: splash, level-intro, win and
// lose panels, the stick's node, the coin counter and the delayed credit after a
// delivery.
#pragma once

#include <functional>
#include <string>

#include "core/tessel/singleton_mono.h"
#include "engine/ui/text.h"
#include "logic/game_root.h"
#include "ui/coin_effect_mgr.h"
#include "ui/popup_opener.h"

class TarvoUIController final : public SingletonMono<TarvoUIController> {
    TARVO_COMPONENT("TarvoUIController")
public:
    TemplateRef introl1Panel;  // level index 0 (and any index but 1 and 2)
    TemplateRef introl2Panel;  // level index 1
    TemplateRef introl3Panel;  // level index 2
    TemplateRef winPanel;
    TemplateRef losePanel;
    Ref<SceneNode> joystick;  // the stick's node; hidden until a level is about to be played
    Ref<SceneNode> splashPanel;
    Ref<Transform> targetCoinT;        // the counter's icon, where flying coins end
    Ref<Text> coinText;                // the balance in decimal
    Ref<CoinEffectMgr> coinEffectMgr;  // found on this node or below at start
    Ref<PopupOpener> opener;           // found on this node at start
    Ref<GameRoot> gameRoot;
    static constexpr const char* COIN_KEY = "shopping_coin";
    // The privacy-policy page; only an http or https address is opened.
    std::string privacyUrl;

    void Reflect(FieldVisitor& v) override;
    void Awake() override;
    void Start() override;

    // The game root's start-up step: shows the balance and the splash screen.
    void OnInit(GameRoot& root);

    // The stored balance (0 when none); it may be negative.
    int Coin() const;
    // Stores `v` at once and counts the label from the old balance to max(v, 0)
    // over a second of game time.
    void SetCoin(int v);

    void PopWinPanel();
    void PopFailPanel();
    // Shows the stick, opens the intro panel of `index` and pauses the game clock.
    void PopLevelInfo(int index);
    void OnClickStartGame();
    void OnClickPopInfoBtn();
    // Coin sound and burst now; 0.6 s of game time later the level's order money
    // is credited and the level judged.
    void ShowMoneyEffect(Vec3 startPos, int count);
    void OnClickBtnPrivacy();

    // A loss or a retry ends the attempt. A credit still waiting is paid when due,
    // since the delivery happened and coins earned in a lost attempt are kept, but it
    // no longer counts toward the level nor judges it: the lost level is not won
    // after the fact, and the retry's attempt starts from nothing.
    void EndAttempt();
    // Told of each credit paid after its attempt ended (the headless runs print it).
    std::function<void()> onCreditAfterAttempt;

private:
    Routine AddMoneyRoutine(int attempt);

    int _attempt = 0;  // attempts ended so far; a credit judges only its own
};
