// A sprite drawn in the world at its node (map markers, flat effects).
#pragma once

#include <string>

#include "engine/scene/component.h"

class SpriteRenderer : public Component {
    TARVO_COMPONENT("SpriteRenderer")
public:
    std::string sprite;         // asset path or registered texture name; empty draws nothing
    Color color;                // tint, multiplied with the sprite's pixels
    float pixelsPerUnit = 100;  // sprite pixels per world unit
    bool flipX = false;
    bool flipY = false;
    int sortingOrder = 0;  // higher draws over lower among sprites

    void Reflect(FieldVisitor& v) override {
        v.Field("sprite", sprite);
        v.Field("color", color);
        v.Field("pixelsPerUnit", pixelsPerUnit);
        v.Field("flipX", flipX);
        v.Field("flipY", flipY);
        v.Field("sortingOrder", sortingOrder);
    }
};
