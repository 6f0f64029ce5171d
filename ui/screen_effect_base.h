// Base of the camera's full-screen image effects: the material made from the
// effect's shader, created on demand and reused while the shader stays the same.
#pragma once

#include <memory>
#include <string>

#include "engine/render/image_effect.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"

class ScreenEffectBase : public Component, public IImageEffect {
public:
    std::string shader;                    // the effect's shader, by name
    std::shared_ptr<::Material> material;  // made from `shader`; never saved with the scene

    void Reflect(FieldVisitor& v) override;

    // The material for the current shader (created when needed), or nullptr when the
    // shader is missing or this device cannot run it.
    std::shared_ptr<::Material> Material();

    // `material` when it already uses `shader`; otherwise a new material from it (the
    // old one is left alone); nullptr for a missing or unsupported shader.
    static std::shared_ptr<::Material> CheckShaderAndCreatMat(
        const std::shared_ptr<const Shader>& shader, const std::shared_ptr<::Material>& material);
};
