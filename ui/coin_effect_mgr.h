// The coin burst of a delivery: coin pictures spawned on the UI at the delivery's
// screen position (or at this node when it is a UI element) fly to the counter.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"

class Camera;
class RectTransform;

class CoinEffectMgr final : public Component {
    TARVO_COMPONENT("CoinEffectMgr")
public:
    TemplateRef Coin;          // the coin picture; carries a UICurrencyCollect
    int num = 0;               // coins of the current burst
    Ref<Transform> targetPos;  // where the coins fly to
    float time = 1.0f;         // flight-time factor: hop 0.2 x time s, flight 0.4 x time s

    void Reflect(FieldVisitor& v) override;

    // Spawns `count` coins and starts their flights; returns at once.
    void StartEffect(Vec3 startPos, int count);

    // The anchored position, from the centre of the canvas rectangle, that shows
    // `worldPosition` as `camera` sees it. The depth is ignored.
    static Vec2 WorldToUGUIPosition(RectTransform& canvasRectTransform, const Camera& camera,
                                    Vec3 worldPosition);

private:
    void SpawnCoin(Transform& parent);
};
