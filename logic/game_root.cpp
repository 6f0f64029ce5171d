#include "logic/game_root.h"

#include "core/tessel/service_host.h"
#include "logic/game_config_mgr.h"

void GameRoot::Awake() {
    SingletonMono<GameRoot>::Awake();
    Core::SetServiceHost(this);
}

// The order is the order of the bus's handlers: the courier, the shops, the
// buyers, the enemies, the level manager, then the level table, the screens and
// the map view.
void GameRoot::Start() {
    Logic::GameConfigMgr::Ins().OnInit();
}
