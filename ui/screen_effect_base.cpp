/*
 * Looks the shader up by name on each request and passes it with the held material to a static
 * check, whose answer replaces the held one.
 */
#include "ui/screen_effect_base.h"

void ScreenEffectBase::Reflect(FieldVisitor& v) {
    v.Field("shader", shader);
}

std::shared_ptr<::Material> ScreenEffectBase::Material() {
    // A null answer also drops the held material, so a later usable shader gets a new one.
    material = CheckShaderAndCreatMat(shader.empty() ? nullptr : Shader::Find(shader), material);
    return material;
}

std::shared_ptr<::Material> ScreenEffectBase::CheckShaderAndCreatMat(
    const std::shared_ptr<const Shader>& shader, const std::shared_ptr<::Material>& material) {
    if (!shader) return nullptr;
    if (!shader->isSupported) return nullptr;
    if (material && material->shader == shader->name) return material;
    // Only reflected fields are saved, so a material held here never is.
    return std::make_shared<::Material>(shader->name);
}
