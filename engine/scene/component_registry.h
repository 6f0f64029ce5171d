// Component types by registered name, so scene files and Instantiate can create them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace ComponentRegistry {
using Factory = std::function<std::unique_ptr<Component>()>;

void Register(const std::string& typeName, Factory factory);
template <class T>
void Register() {
    Register(T::StaticTypeName, [] { return std::make_unique<T>(); });
}
// Nullptr when the name is unknown.
std::unique_ptr<Component> Create(std::string_view typeName);
bool Has(std::string_view typeName);
std::vector<std::string> Names();

// Operations a button (or another scene binding) may call on a component by name,
// such as ("TarvoUIController", "OnClickStartGame").
using Operation = std::function<void(Component&)>;
void RegisterOperation(const std::string& typeName, const std::string& operation, Operation op);
// Nullptr when the type has no such operation.
const Operation* FindOperation(std::string_view typeName, std::string_view operation);
}  // namespace ComponentRegistry
