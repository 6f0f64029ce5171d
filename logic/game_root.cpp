#include "logic/game_root.h"

#include "core/tessel/service_host.h"
#include "logic/buyer_mgr.h"
#include "logic/enemy_mgr.h"
#include "logic/game_config_mgr.h"
#include "logic/level_mgr.h"
#include "logic/map_view_ui.h"
#include "logic/player.h"
#include "logic/presentation_hooks.h"
#include "logic/shops_mgr.h"

void GameRoot::Awake() {
    SingletonMono<GameRoot>::Awake();
    Core::SetServiceHost(this);
}

// The order is the order of the bus's handlers: the courier, the shops, the
// buyers, the enemies, the level manager, then the level table, the screens and
// the map view. The level table is filled before the splash screen can start a level.
void GameRoot::Start() {
    Logic::Player::Ins->OnInit();
    Logic::ShopsMgr::Ins->OnInit();
    Logic::BuyerMgr::Ins->OnInit();
    Logic::EnemyMgr::Ins->OnInit();
    Logic::LevelMgr::Ins().OnInit();
    Logic::GameConfigMgr::Ins().OnInit();
    Logic::PresentationHooks::Ins().InitScreens(*this);
    Logic::MapViewUI::Ins->OnInit();
}
