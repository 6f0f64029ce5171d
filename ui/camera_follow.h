// Trails the courier at the offset the scene placed the camera at.
#pragma once

#include "core/tessel/singleton_mono.h"
#include "engine/scene/scene_node.h"

class CameraFollow final : public SingletonMono<CameraFollow> {
    TARVO_COMPONENT("CameraFollow")
public:
    Ref<Transform> target;  // the node named "Player", found at start
    float speed = 5;        // catch-up rate per second
    Vec3 offset;            // camera position minus target position, taken at start

    void Reflect(FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
};
