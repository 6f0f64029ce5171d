// An invisible UI area that still catches touches: a graphic that draws nothing.
#pragma once

#include "engine/ui/graphic.h"

class EmptyRaycast final : public Graphic {
    TARVO_COMPONENT("EmptyRaycast")
public:
    void SetVerticesDirty() override {}
    void SetMaterialDirty() override {}

protected:
    void OnPopulateMesh(UIMesh& mesh) override { mesh.Clear(); }
};
