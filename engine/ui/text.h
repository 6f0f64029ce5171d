// A text label on a canvas. Its glyph quads come from the font atlas when it is drawn, so its
// own mesh is empty; its rectangle still catches the pointer like any graphic.
#pragma once

#include <string>

#include "engine/ui/graphic.h"

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text : public Graphic {
    TARVO_COMPONENT("Text")
public:
    std::string text;       // UTF-8
    std::string font;       // font file relative to assets/; empty uses the default font
    int fontSize = 14;      // canvas units
    float lineSpacing = 1;  // multiple of the font's line height
    TextAnchor alignment = TextAnchor::UpperLeft;

    void Reflect(FieldVisitor& v) override;

protected:
    void OnPopulateMesh(UIMesh& mesh) override { mesh.Clear(); }
};
