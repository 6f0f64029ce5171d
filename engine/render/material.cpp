// Shader descriptions by name and material properties.
#include "engine/render/material.h"

#include <map>

namespace {
std::map<std::string, std::shared_ptr<const Shader>, std::less<>>& Registry() {
    // Built on first use, so registering works even during static initialisation. std::less<> lets
    // Find look up a string_view without building a string.
    static std::map<std::string, std::shared_ptr<const Shader>, std::less<>> shaders;
    return shaders;
}
}  // namespace

const ShaderProperty* Shader::FindProperty(std::string_view property) const {
    for (auto& p : properties)
        if (p.name == property) return &p;
    return nullptr;
}

void Shader::Register(Shader shader) {
    // The name is copied out first because the shader, its name included, is moved away in the
    // next statement.
    std::string name = shader.name;
    // Holders of an earlier description keep it alive and unchanged; only later calls of Find see
    // the new one.
    Registry()[name] = std::make_shared<const Shader>(std::move(shader));
}

std::shared_ptr<const Shader> Shader::Find(std::string_view name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

void Shader::ResetRegistry() {
    Registry().clear();
}

bool Material::HasProperty(std::string_view name) const {
    for (auto& f : floats)
        if (f.name == name) return true;
    auto info = ShaderInfo();
    return info && info->FindProperty(name);
}

void Material::SetFloat(std::string_view name, float value) {
    for (auto& f : floats)
        if (f.name == name) {
            f.value = value;
            return;
        }
    // A name the shader does not declare is stored as well, and HasProperty is true for it from
    // then on.
    floats.push_back({std::string(name), value});
}

float Material::GetFloat(std::string_view name) const {
    for (auto& f : floats)
        if (f.name == name) return f.value;
    // The shader is looked up by name at each call, so registering it again changes the defaults
    // of existing materials at once.
    if (auto info = ShaderInfo())
        if (auto* p = info->FindProperty(name)) return p->defaultValue;
    return 0;
}

void Material::Reflect(FieldVisitor& v) {
    v.Field("shader", shader);
    v.Field("color", color);
    // The field is called "texture" in reflected data, unlike the member; renaming it would break
    // data stored under that name.
    v.Field("texture", mainTexture);
    v.Field("floats", floats);
}
