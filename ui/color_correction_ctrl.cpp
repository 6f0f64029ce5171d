/*
 * Copies the three fields into the material each time OnRenderImage runs, so changes show in the
 * next image; without a material it returns null.
 */
#include "ui/color_correction_ctrl.h"

void ColorCorrectionCtrl::Reflect(FieldVisitor& v) {
    ScreenEffectBase::Reflect(v);
    v.Field("brightness", brightness);
    v.Field("saturation", saturation);
    v.Field("contrast", contrast);
}

std::shared_ptr<::Material> ColorCorrectionCtrl::OnRenderImage() {
    if (!Material()) return nullptr;
    Material()->SetFloat(_Brightness, brightness);
    Material()->SetFloat(_Saturation, saturation);
    Material()->SetFloat(_Contrast, contrast);
    return Material();
}
