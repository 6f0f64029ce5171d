// A mesh drawn in the world at its node: a mesh of a model file or a built-in primitive, with a
// material whose colour tints it.
#pragma once

#include <string>
#include <string_view>

#include "engine/render/material.h"
#include "engine/scene/component.h"

class MeshRenderer : public Component {
    TARVO_COMPONENT("MeshRenderer")
public:
    // A glTF binary file relative to assets/ ("models/bike.glb"); empty for a primitive.
    std::string model;
    // The mesh's name inside `model`; without a model one of the primitives "cube", "sphere",
    // "capsule", "plane" (10 x 10 units, facing +y) or "quad" (1 x 1, facing -z).
    std::string mesh = "cube";
    // 1 draws solid; below 1 the mesh is drawn see-through (blended after the solid ones,
    // never merged with other meshes), 0 not at all.
    float opacity = 1;
    // Drawn into the sun's shadow map. The ground leaves it off: it lies under everything else,
    // and covering the whole map it would cost the most to draw there.
    bool castShadows = true;
    Material material;

    // True for the names of the built-in primitives.
    static bool IsPrimitive(std::string_view name);

    void Reflect(FieldVisitor& v) override {
        v.Field("model", model);
        v.Field("mesh", mesh);
        v.Field("opacity", opacity);
        v.Field("castShadows", castShadows);
        material.Reflect(v);
    }
    // The model must load and hold `mesh`; without a model `mesh` must be a primitive.
    void CheckAssets(std::vector<std::pair<std::string, std::string>>& problems) const override;
};
