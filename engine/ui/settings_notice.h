// A line on the canvas that tells the player when progress is not safe: the
// main settings store could not save (it keeps retrying) or lives in memory only.
#pragma once

#include "engine/scene/component.h"

class Scene;
class Text;

class SettingsNotice final : public Component {
    TARVO_COMPONENT("SettingsNotice")
public:
    void Reflect(FieldVisitor&) override {}
    // Shows the store's notice, or nothing while progress is saved.
    void LateUpdate() override;

    // Adds the notice along the top edge of the scene's first canvas; null when
    // the scene has no canvas.
    static SettingsNotice* Attach(Scene& scene);
};
