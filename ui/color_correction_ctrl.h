// Brightness, saturation and contrast of the camera's image, through the effect's
// shader; without a usable shader the image passes unchanged.
#pragma once

#include "ui/screen_effect_base.h"

class ColorCorrectionCtrl final : public ScreenEffectBase {
    TARVO_COMPONENT("ColorCorrectionCtrl")
public:
    static constexpr const char* _Brightness = "_Brightness";
    static constexpr const char* _Saturation = "_Saturation";
    static constexpr const char* _Contrast = "_Contrast";

    float brightness = 1;
    float saturation = 1;
    float contrast = 1;

    void Reflect(FieldVisitor& v) override;
    std::shared_ptr<::Material> OnRenderImage() override;
};
