// Materials: a shader by name, a colour, a main texture and float properties by name
// ("_Brightness"). Shaders are described by name and the float properties they take, so
// game code can set and test properties before anything is drawn.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vec.h"
#include "engine/scene/field.h"

struct ShaderProperty {
    std::string name;
    float defaultValue = 0;
    void Reflect(FieldVisitor& v) {
        v.Field("name", name);
        v.Field("defaultValue", defaultValue);
    }
};

// What the engine knows of a shader program before the renderer compiles it.
struct Shader {
    std::string name;
    std::vector<ShaderProperty> properties;
    bool isSupported = true;  // false when this device cannot run it

    const ShaderProperty* FindProperty(std::string_view property) const;

    // Shaders known by name. Registering a name again replaces the description.
    static void Register(Shader shader);
    // Nullptr when no shader of that name is registered.
    static std::shared_ptr<const Shader> Find(std::string_view name);
    // Forgets every registered shader (tests).
    static void ResetRegistry();
};

struct MaterialFloat {
    std::string name;
    float value = 0;
    void Reflect(FieldVisitor& v) {
        v.Field("name", name);
        v.Field("value", value);
    }
};

class Material {
public:
    explicit Material(std::string shaderName = "Standard") : shader(std::move(shaderName)) {}

    std::string shader;       // shader name
    Color color;              // main colour (tint)
    std::string mainTexture;  // asset path or render target name; empty draws the colour
    std::vector<MaterialFloat> floats;

    // True when the shader declares the property or a value was set on this material.
    bool HasProperty(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    // The value set here, else the shader's default, else 0.
    float GetFloat(std::string_view name) const;
    // The registered description of `shader` (nullptr when unknown).
    std::shared_ptr<const Shader> ShaderInfo() const { return Shader::Find(shader); }

    void Reflect(FieldVisitor& v);
};
