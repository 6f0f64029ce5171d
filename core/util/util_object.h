// Shallow copies of objects that declare their fields with Reflect.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/field.h"
#include "engine/scene/field_copy.h"

namespace Util {

// A new object with the declared fields of `sample` copied as they are: a
// reference is shared, not cloned; record lists are copied element by
// element. A component is created as its registered (runtime) type, detached
// from any node; an unregistered component type throws std::runtime_error.
// Other types are created with their constructor without parameters.
template <class T>
requires Reflectable<T> std::unique_ptr<T> CloneObject(const T& sampleObject) {
    std::unique_ptr<T> copy;
    if constexpr (std::derived_from<T, Component>) {
        std::unique_ptr<Component> made = ComponentRegistry::Create(sampleObject.TypeName());
        T* typed = dynamic_cast<T*>(made.get());
        if (!typed)
            throw std::runtime_error(std::string("CloneObject: component type '") +
                                     sampleObject.TypeName() + "' is not registered");
        made.release();
        copy.reset(typed);
    } else {
        static_assert(std::default_initializable<T>,
                      "CloneObject needs a constructor without parameters");
        copy = std::make_unique<T>();
    }
    // Reflect only reads through the visitor that records the sample's fields.
    T& sample = const_cast<T&>(sampleObject);
    CopyDeclaredFields([&](FieldVisitor& v) { sample.Reflect(v); },
                       [&](FieldVisitor& v) { copy->Reflect(v); });
    return copy;
}

}  // namespace Util
