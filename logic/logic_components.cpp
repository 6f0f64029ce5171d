/*
 * Hands the scene component classes of the delivery game to the engine's registry in one flat
 * list. LevelMgr, GameConfigMgr and PresentationHooks have no entry, as they are plain singletons
 * reached through Ins().
 */
#include "logic/logic_components.h"

#include "engine/scene/component_registry.h"
#include "logic/buyer.h"
#include "logic/buyer_mgr.h"
#include "logic/enemy.h"
#include "logic/enemy_mgr.h"
#include "logic/game_root.h"
#include "logic/map_camera.h"
#include "logic/map_view_ui.h"
#include "logic/player.h"
#include "logic/shop.h"
#include "logic/shops_mgr.h"
#include "logic/street_map.h"

void RegisterLogicComponents() {
    ComponentRegistry::Register<GameRoot>();
    ComponentRegistry::Register<Logic::Player>();
    ComponentRegistry::Register<Logic::Shop>();
    ComponentRegistry::Register<Logic::ShopsMgr>();
    ComponentRegistry::Register<Logic::Buyer>();
    ComponentRegistry::Register<Logic::BuyerMgr>();
    ComponentRegistry::Register<Logic::Enemy>();
    ComponentRegistry::Register<Logic::EnemyMgr>();
    ComponentRegistry::Register<Logic::MapViewUI>();
    ComponentRegistry::Register<Logic::MapCamera>();
    // Like GameRoot, this type lives outside namespace Logic.
    ComponentRegistry::Register<StreetMap>();
}
