// The enemies of a level: copies of the "EnemyTemplate" child dropped at random
// "EnemyBirthPoint" nodes when a level starts, removed on a reset.
#pragma once

#include <vector>

#include "core/events/event_args.h"
#include "core/tessel/singleton_mono.h"
#include "logic/enemy.h"

namespace Logic {

class EnemyMgr final : public SingletonMono<EnemyMgr> {
    TARVO_COMPONENT("Logic::EnemyMgr")
public:
    Ref<Enemy> enemyTemplate;                   // the Enemy on the child "EnemyTemplate"
    std::vector<Ref<SceneNode>> allBirthPoint;  // active nodes tagged "EnemyBirthPoint" at OnInit

    // Finds the template and the birth points once, then registers the handlers.
    void OnInit();

    // Creates EnemyNum enemies of the current level and places every listed enemy.
    // With no birth point there is nowhere to put them: none is created and a
    // warning is logged.
    void OnGameStart(const Core::EventArgs&);
    // Destroys every enemy (at the end of the frame) and empties the list.
    void OnGameEnd(const Core::EventArgs&);

    // The enemies of the current level, in creation order.
    const std::vector<Ref<Enemy>>& AllEnemy() const { return _allEnemy; }

private:
    std::vector<Ref<Enemy>> _allEnemy;
};

}  // namespace Logic
