/*
 * Copies the courier's x and z while keeping the camera's own y.
 */
#include "logic/map_camera.h"

#include "logic/player.h"

namespace Logic {

void MapCamera::FixedUpdate() {
    Vec3 courier = Player::Ins->GetTransform().Position();
    Vec3 own = GetTransform().Position();
    GetTransform().SetPosition({courier.x, own.y, courier.z});
}

}  // namespace Logic
