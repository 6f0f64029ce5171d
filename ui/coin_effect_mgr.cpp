// Spawning a burst of coins on the UI and placing it where the delivery is seen.
#include "ui/coin_effect_mgr.h"

#include <algorithm>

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
    v.Field("poolSize", poolSize);
}

// The pool is made where the bursts put their coins, so that a burst only moves, wakes and
// flies coins that exist already.
void CoinEffectMgr::Start() {
    if (poolSize <= 0 || !Coin) return;
    Transform* parent = &GetTransform();
    if (!Node().GetComponent<RectTransform>()) {
        Scene& scene = Required(Node().GetScene(), Node(), "the coin effect's scene");
        SceneNode* coinParent = scene.Find("CoinParent");
        if (!coinParent) {
            coinParent = MakeCoinParent(scene);
            coinParent->SetActive(false);  // shown from the first burst on
        }
        _coinParent = Ref<SceneNode>(coinParent);
        parent = &coinParent->GetTransform();
    }
    _pool.reserve(size_t(poolSize));
    _gone.reserve(size_t(poolSize));
    for (int i = 0; i < poolSize; ++i) MakeCoin(*parent)->SetActive(false);
}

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
    SceneNode* coinParent = _coinParent ? _coinParent.Get() : scene.Find("CoinParent");
    if (!coinParent) {
        coinParent = MakeCoinParent(scene);
    } else {
        coinParent->SetActive(true);
        // Coins of an earlier burst still in flight go: pool coins at once (they fly again
        // in this burst), others at the end of the frame.
        _gone.clear();
        for (const auto& child : coinParent->Children()) _gone.push_back(child.get());
        for (SceneNode* child : _gone) {
            if (InPool(*child))
                Recycle(*child);
            else
                scene.Destroy(child);
        }
        _gone.clear();
    }
    coinParent->GetTransform().SetParent(&canvas->GetTransform(), true);
    auto& canvasRect = Required(canvas->GetComponent<RectTransform>(), *canvas, "RectTransform");
    const Camera& camera = Required(Camera::Main(), Node(), "the main camera");
    Required(coinParent->GetComponent<RectTransform>(), *coinParent, "RectTransform")
        .SetAnchoredPosition(WorldToUGUIPosition(canvasRect, camera, startPos));
    for (int i = 0; i < num; ++i) SpawnCoin(coinParent->GetTransform());
}

SceneNode* CoinEffectMgr::MakeCoinParent(Scene& scene) {
    SceneNode* coinParent = scene.CreateNode("CoinParent");
    coinParent->AddComponent<RectTransform>();
    coinParent->GetTransform().SetAsLastSibling();
    return coinParent;
}

bool CoinEffectMgr::InPool(const SceneNode& node) const {
    return std::any_of(_pool.begin(), _pool.end(),
                       [&](const Ref<SceneNode>& r) { return r.Get() == &node; });
}

void CoinEffectMgr::Recycle(SceneNode& coin) {
    if (auto* fly = coin.GetComponent<UICurrencyCollect>()) fly->StopFlight();
    coin.SetActive(false);
}

SceneNode* CoinEffectMgr::TakeCoin() {
    for (const Ref<SceneNode>& r : _pool)
        if (r && !r->ActiveSelf()) {
            r->SetActive(true);
            return r.Get();
        }
    return nullptr;
}

// A copy of the template as a burst makes it: at the origin with no rotation, then under
// `parent` keeping that pose, at the parent's own place.
SceneNode* CoinEffectMgr::MakeCoin(Transform& parent) {
    if (!Coin)
        throw MissingReferenceError(Node().Path() + ": Coin template '" + Coin.name +
                                    "' is not set");
    Scene& scene = *Node().GetScene();
    SceneNode* coin = scene.Instantiate(*Coin.value);
    Transform& t = coin->GetTransform();
    t.SetPosition({0, 0, 0});
    t.SetRotation(Quat::Identity());
    t.SetParent(&parent, true);
    t.SetLocalPosition({0, 0, 0});
    if (poolSize > 0) {
        _pool.emplace_back(coin);
        if (auto* fly = coin->GetComponent<UICurrencyCollect>()) fly->backToPool = true;
    }
    return coin;
}

void CoinEffectMgr::SpawnCoin(Transform& parent) {
    SceneNode* coin = poolSize > 0 ? TakeCoin() : nullptr;
    if (coin) {
        Transform& t = coin->GetTransform();
        t.SetPosition({0, 0, 0});
        t.SetRotation(Quat::Identity());
        t.SetParent(&parent, true);
        t.SetLocalPosition({0, 0, 0});
    } else {
        coin = MakeCoin(parent);
    }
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
    return {v.x * w - w * 0.5f, v.y * h - h * 0.5f};
}
