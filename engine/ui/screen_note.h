// A short note near the top of the screen ("Screenshot saved") that goes away by itself.
#pragma once

#include <string>

#include "engine/scene/component.h"

class Scene;

class ScreenNote final : public Component {
    TARVO_COMPONENT("ScreenNote")
public:
    void Reflect(FieldVisitor&) override {}
    // Clears the text once its time is up.
    void LateUpdate() override;

    // Shows `text` on the scene's first overlay canvas for `seconds` of unscaled time (the
    // note is made the first time). Null when the scene has no canvas.
    static ScreenNote* Show(Scene& scene, const std::string& text, float seconds);

private:
    double _until = -1;
};
