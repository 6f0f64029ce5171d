// An invisible area of a canvas that still catches the pointer (a button without a picture).
#pragma once

#include "engine/ui/graphic.h"

class EmptyRaycast : public Graphic {
    TARVO_COMPONENT("EmptyRaycast")
public:
    // Nothing is drawn, so there is nothing for a renderer to rebuild.
    void SetVerticesDirty() override {}
    void SetMaterialDirty() override {}

protected:
    void OnPopulateMesh(UIMesh& mesh) override { mesh.Clear(); }
};
