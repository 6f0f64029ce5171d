// An outline around the graphic on the same node: four shifted copies of its mesh in the
// effect colour, drawn behind it. Switched on and off with the component's enabled flag.
#pragma once

#include "engine/ui/graphic.h"

class Outline : public Component, public IMeshModifier {
    TARVO_COMPONENT("Outline")
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1, -1};   // canvas units
    bool useGraphicAlpha = true;  // the copies' opacity follows the graphic's vertices

    void Reflect(FieldVisitor& v) override {
        v.Field("effectColor", effectColor);
        v.Field("effectDistance", effectDistance);
        v.Field("useGraphicAlpha", useGraphicAlpha);
    }
    void OnEnable() override { MarkGraphicDirty(); }
    void OnDisable() override { MarkGraphicDirty(); }
    void ModifyMesh(UIMesh& mesh) override;

private:
    void MarkGraphicDirty();
};
