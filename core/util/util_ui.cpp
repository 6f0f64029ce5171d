// Click binding on nodes and buttons.
#include "core/util/util_ui.h"

#include <stdexcept>
#include <utility>

#include "engine/ui/empty_raycast.h"
#include "engine/ui/image.h"

namespace NodeExtension {

void BindEvent(SceneNode& node, std::function<void()> action, bool normalEffectAudio) {
    Button* button = node.GetComponent<Button>();
    if (!button) {
        if (!node.GetComponent<Image>() && !node.GetComponent<EmptyRaycast>()) {
            node.AddComponent<EmptyRaycast>();
        }
        button = node.AddComponent<Button>();
    }
    // From here the button is known to exist, so the null check in the overload below cannot fire
    // on this path.
    BindEvent(button, std::move(action), normalEffectAudio);
}

void BindEvent(Transform& transform, std::function<void()> action, bool normalEffectAudio) {
    // Goes through the node overload, so a transform whose node lacks a Button gets one too.
    BindEvent(transform.Node(), std::move(action), normalEffectAudio);
}

void BindEvent(Button* button, std::function<void()> action, bool /*normalEffectAudio*/) {
    if (!button) throw std::invalid_argument("BindEvent button is null");
    // The listener owns the moved action, so it outlives this call. An empty std::function throws
    // when called, hence the test at click time.
    button->onClick.AddListener([action = std::move(action)] {
        if (action) action();
    });
}

}  // namespace NodeExtension

namespace Util {

void SetLocalizedText(Text& /*label*/, std::string_view /*gpID*/) {}

}  // namespace Util
