// Spawning a burst of coins on the UI and placing it where the delivery is seen.
#include "ui/coin_effect_mgr.h"

#include <vector>

#include "engine/render/camera.h"
#include "engine/scene/node_template.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "ui/scene_lookup.h"
#include "ui/ui_currency_collect.h"

void CoinEffectMgr::Reflect(FieldVisitor& v) {
    v.Field("Coin", Coin);
    v.Field("num", num);
    v.Field("targetPos", targetPos);
    v.Field("time", time);
}

// The count replaces num. Zero or less spawns nothing, though outside a canvas the earlier burst
// is still cleared.
void CoinEffectMgr::StartEffect(Vec3 startPos, int count) {
    num = count;
    if (Node().GetComponent<RectTransform>()) {
        // Inside a canvas the coins start here; the delivery's position is not used.
        for (int i = 0; i < num; ++i) SpawnCoin(GetTransform());
        return;
    }

    Scene& scene = Required(Node().GetScene(), Node(), "the coin effect's scene");
    SceneNode* canvas = scene.Find("Canvas");
    if (!canvas) {
        canvas = scene.CreateNode("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // Found by name and reused, so successive bursts share one parent.
    SceneNode* coinParent = scene.Find("CoinParent");
    if (!coinParent) {
        coinParent = scene.CreateNode("CoinParent");
        coinParent->AddComponent<RectTransform>();
        coinParent->GetTransform().SetAsLastSibling();
    } else {
        // Coins of an earlier burst still in flight go at the end of the frame.
        std::vector<SceneNode*> old;
        // The pointers are copied first so that destroying nodes cannot disturb the walk over the
        // child list.
        for (const auto& child : coinParent->Children()) old.push_back(child.get());
        for (SceneNode* child : old) scene.Destroy(child);
    }
    // Parented before it is placed, since an anchored position is measured within the parent's
    // rectangle.
    coinParent->GetTransform().SetParent(&canvas->GetTransform(), true);
    auto& canvasRect = Required(canvas->GetComponent<RectTransform>(), *canvas, "RectTransform");
    const Camera& camera = Required(Camera::Main(), Node(), "the main camera");
    Required(coinParent->GetComponent<RectTransform>(), *coinParent, "RectTransform")
        .SetAnchoredPosition(WorldToUGUIPosition(canvasRect, camera, startPos));
    // The parent is in place by now: each coin is put at its origin and flies from there.
    for (int i = 0; i < num; ++i) SpawnCoin(coinParent->GetTransform());
}

void CoinEffectMgr::SpawnCoin(Transform& parent) {
    // Checked for each coin, so a burst of zero needs no template.
    if (!Coin)
        throw MissingReferenceError(Node().Path() + ": Coin template '" + Coin.name +
                                    "' is not set");
    Scene& scene = *Node().GetScene();
    SceneNode* coin = scene.Instantiate(*Coin.value);
    Transform& t = coin->GetTransform();
    t.SetPosition({0, 0, 0});
    t.SetRotation(Quat::Identity());
    t.SetParent(&parent, true);
    // This last write decides where the coin starts: local zero is the parent's own position,
    // whatever the parenting made of the earlier one.
    t.SetLocalPosition({0, 0, 0});
    // A coin without its flight stays where it was put.
    if (auto* fly = coin->GetComponent<UICurrencyCollect>()) {
        fly->SetFlyParam(time);
        fly->InitAnimation(*targetPos);
    }
}

Vec2 CoinEffectMgr::WorldToUGUIPosition(RectTransform& canvasRectTransform, const Camera& camera,
                                        Vec3 worldPosition) {
    Vec3 v = camera.WorldToViewportPoint(worldPosition);
    Rect r = canvasRectTransform.GetRect();
    float w = r.width, h = r.height;
    // Viewport coordinates run from 0 to 1 across the view, so half the size is taken off to
    // measure from the centre: 0.75 of a width of 800 gives 600 - 400 = 200, and 0.5 gives 0.
    return {v.x * w - w * 0.5f, v.y * h - h * 0.5f};
}
