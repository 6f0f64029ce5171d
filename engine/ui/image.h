// Pictures on a canvas: Image shows a sprite (whole, or partly filled for progress bars and
// countdowns); RawImage shows a texture or a camera's render target.
#pragma once

#include <string>

#include "engine/ui/graphic.h"

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Graphic {
    TARVO_COMPONENT("Image")
public:
    std::string sprite;  // asset path or registered texture name; empty draws the colour
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1;  // 0..1, the shown part of a filled image
    // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial90: 0 bottom left, 1 top left, 2 top right, 3 bottom right.
    // Radial180 and Radial360: 0 bottom, 1 left (Radial360: right), 2 top, 3 right (Radial360:
    // left).
    int fillOrigin = 0;
    bool fillClockwise = true;  // radial fills

    void Reflect(FieldVisitor& v) override;

protected:
    void OnPopulateMesh(UIMesh& mesh) override;
};

class RawImage : public Graphic {
    TARVO_COMPONENT("RawImage")
public:
    std::string texture;    // asset path, or the name of a camera's render target
    Vec2 uvPosition{0, 0};  // the part of the texture shown, in texture fractions
    Vec2 uvSize{1, 1};

    void Reflect(FieldVisitor& v) override;

protected:
    void OnPopulateMesh(UIMesh& mesh) override;
};
