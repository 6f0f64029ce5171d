// The coin burst of a delivery: coin pictures spawned on the UI at the delivery's
// screen position (or at this node when it is a UI element) fly to the counter.
#pragma once

#include <vector>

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
    // Coins made when the effect starts and then reused: a landed coin is deactivated, and a
    // burst takes idle coins before it makes new ones (which then join the pool). 0 makes every
    // coin afresh and destroys it when it lands.
    int poolSize = 0;

    void Reflect(FieldVisitor& v) override;
    void Start() override;

    // Spawns `count` coins and starts their flights; returns at once.
    void StartEffect(Vec3 startPos, int count);

    // The anchored position, from the centre of the canvas rectangle, that shows
    // `worldPosition` as `camera` sees it. The depth is ignored.
    static Vec2 WorldToUGUIPosition(RectTransform& canvasRectTransform, const Camera& camera,
                                    Vec3 worldPosition);

private:
    void SpawnCoin(Transform& parent);
    // A coin ready to fly: an idle one of the pool, else a fresh copy of the template (which
    // joins the pool when pooling).
    SceneNode* TakeCoin();
    SceneNode* MakeCoin(Transform& parent);
    // The coin holder of the canvas layout, made on the first burst (or, when pooling, when
    // the effect starts, inactive until that burst).
    SceneNode* MakeCoinParent(Scene& scene);
    bool InPool(const SceneNode& node) const;
    // Deactivates a pool coin, stopping its flight.
    static void Recycle(SceneNode& coin);

    std::vector<Ref<SceneNode>> _pool;
    Ref<SceneNode> _coinParent;     // the holder the pool was made in, in the canvas layout
    std::vector<SceneNode*> _gone;  // reused by every burst
};
