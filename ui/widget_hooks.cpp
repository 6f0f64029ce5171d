// The rules' widget hooks written through images and billboards.
#include "ui/widget_hooks.h"

#include "engine/render/sprite_renderer.h"
#include "engine/ui/image.h"
#include "logic/presentation_hooks.h"
#include "ui/billboard_fx.h"
#include "ui/camera_follow.h"
#include "ui/scene_lookup.h"

void InstallWidgetHooks() {
    auto& hooks = Logic::PresentationHooks::Ins();
    hooks.setFillAmount = [](SceneNode& node, float amount) {
        Required(node.GetComponent<Image>(), node, "Image").fillAmount = amount;
    };
    // A shop's map marker is a sprite in the world; its preparation icons are UI images.
    hooks.setSprite = [](SceneNode& node, const std::string& sprite) {
        if (auto* renderer = node.GetComponent<SpriteRenderer>()) {
            renderer->sprite = sprite;
            return;
        }
        Required(node.GetComponent<Image>(), node, "Image or SpriteRenderer").sprite = sprite;
    };
    // The follow camera must be awake before the shops are initialised.
    hooks.faceMainCamera = [](SceneNode& bar) {
        Required(bar.GetComponent<BillboardFX>(), bar, "BillboardFX").camTransform =
            CameraFollow::Ins->GetTransform();
    };
}
