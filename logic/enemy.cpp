#include "logic/enemy.h"

#include "core/util/util_random.h"

namespace Logic {

void Enemy::OnInit(const std::vector<Ref<SceneNode>>& allBirthPoint) {
    Node().SetActive(true);
    auto point = Util::RandomGet(allBirthPoint);  // an empty list is reported there
    if (!point) return;
    GetTransform().SetPosition((*point)->GetTransform().Position());
}

}  // namespace Logic
