#include "logic/game_root.h"
#include "core/tessel/service_host.h"
void GameRoot::Awake() {
    SingletonMono<GameRoot>::Awake();
    Core::SetServiceHost(this);
}
void GameRoot::Start() {}
