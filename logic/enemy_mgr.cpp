/*
 * Populates a level with copies of one template enemy and removes them on a reset. OnInit finds
 * the template and the birth points before registering the handlers that use them. A level start
 * appends the configured number of copies to the shared list and places the whole list, while a
 * reset destroys the copies and empties it.
 */
#include "logic/enemy_mgr.h"

#include <string>

#include "core/events/event_mgr.h"
#include "core/util/node_extension.h"
#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "logic/game_config_mgr.h"

namespace Logic {

void EnemyMgr::OnInit() {
    enemyTemplate = NodeExtension::GetCom<Enemy>(Node(), "EnemyTemplate");
    allBirthPoint.clear();
    for (SceneNode* point : Node().GetScene()->FindAllWithTag("EnemyBirthPoint"))
        allBirthPoint.emplace_back(point);

    using Core::ELevelLife;
    using H = Core::EventHandler;
    auto& bus = Core::EventMgr::Ins();
    bus.RegHandler(ELevelLife::OnLevelReset, H::Bind(this, &EnemyMgr::OnGameEnd));
    bus.RegHandler(ELevelLife::OnLevelStart, H::Bind(this, &EnemyMgr::OnGameStart));
    bus.RegHandler(ELevelLife::OnLevelRestart, H::Bind(this, &EnemyMgr::OnGameStart));
    bus.RegHandler(ELevelLife::OnStartNextLevel, H::Bind(this, &EnemyMgr::OnGameStart));
}

// Enemies left from a start without a reset are placed again with the new ones.
void EnemyMgr::OnGameStart(const Core::EventArgs&) {
    int enemyNum = GameConfigMgr::Ins().CurLevelConfig().EnemyNum;
    // A level that asks for no enemies passes without a warning even when there are no birth
    // points.
    if (enemyNum > 0 && allBirthPoint.empty()) {
        Log::Warning("EnemyMgr: the level asks for " + std::to_string(enemyNum) +
                     " enemies but no node is tagged \"EnemyBirthPoint\"; none placed");
        return;
    }
    for (int i = 0; i < enemyNum; ++i) {
        // The copy keeps the template's local placement and (inactive) flag until placed.
        SceneNode* copy = Node().GetScene()->Instantiate(enemyTemplate->Node(), &GetTransform());
        _allEnemy.emplace_back(copy->GetComponent<Enemy>());
    }
    // With 3 enemies left over and an EnemyNum of 5, all 8 are placed. Each draws from the full
    // list of points, so two can land on the same one.
    for (auto& enemy : _allEnemy) enemy->OnInit(allBirthPoint);
}

void EnemyMgr::OnGameEnd(const Core::EventArgs&) {
    for (auto& enemy : _allEnemy)
        if (enemy) Destroy(&enemy->Node());
    // Emptying the list keeps the next start from placing enemies that were just destroyed.
    _allEnemy.clear();
}

}  // namespace Logic
