// Copies the fields one object declares in Reflect into another object of the
// same type (Instantiate and Util::CloneObject use it).
#pragma once

#include <functional>

#include "engine/scene/field.h"

using ReflectFn = std::function<void(FieldVisitor&)>;
// Maps a reference of the source to the one the copy gets (null: kept as is).
using RefMap = std::function<Object*(Object*)>;

// Throws std::logic_error when the two field lists differ.
void CopyDeclaredFields(const ReflectFn& from, const ReflectFn& to, const RefMap& mapRef = nullptr);
