// A mesh drawn in the world at its node: a built-in primitive or a mesh file, with a material.
#pragma once

#include <string>
#include <string_view>

#include "engine/render/material.h"
#include "engine/scene/component.h"

class MeshRenderer : public Component {
    TARVO_COMPONENT("MeshRenderer")
public:
    // "cube", "sphere", "capsule", "plane" (10 x 10 units, facing +y), "quad" (1 x 1, facing -z)
    // or a mesh file path relative to assets/.
    std::string mesh = "cube";
    Material material;
    // 0..1; below 1 the mesh is drawn see-through, blended after the opaque ones.
    float opacity = 1;

    // True for the names of the built-in primitives.
    static bool IsPrimitive(std::string_view name);

    void Reflect(FieldVisitor& v) override {
        v.Field("mesh", mesh);
        material.Reflect(v);
        v.Field("opacity", opacity);
    }
};
