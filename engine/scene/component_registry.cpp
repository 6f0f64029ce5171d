/*
 * Keeps two process-wide maps, one from a type name to its factory and one from a type and
 * operation name to a callable. Registering a name again replaces the earlier entry.
 */
#include "engine/scene/component_registry.h"

#include <map>

namespace {
// Built on the first call, so code that registers during static initialisation finds a ready map.
// std::less<> lets find() take a string_view without making a string first.
std::map<std::string, ComponentRegistry::Factory, std::less<>>& Table() {
    static std::map<std::string, ComponentRegistry::Factory, std::less<>> table;
    return table;
}
std::map<std::string, ComponentRegistry::Operation, std::less<>>& Operations() {
    static std::map<std::string, ComponentRegistry::Operation, std::less<>> table;
    return table;
}
std::string OperationKey(std::string_view type, std::string_view op) {
    return std::string(type) + "::" + std::string(op);
}
}  // namespace

namespace ComponentRegistry {
void RegisterOperation(const std::string& typeName, const std::string& operation, Operation op) {
    Operations()[OperationKey(typeName, operation)] = std::move(op);
}

const Operation* FindOperation(std::string_view typeName, std::string_view operation) {
    auto it = Operations().find(OperationKey(typeName, operation));
    // Later registrations of other keys do not move map nodes, so the pointer stays valid;
    // registering the same key again changes what it points to.
    return it == Operations().end() ? nullptr : &it->second;
}

void Register(const std::string& typeName, Factory factory) {
    Table()[typeName] = std::move(factory);
}

std::unique_ptr<Component> Create(std::string_view typeName) {
    auto it = Table().find(typeName);
    return it == Table().end() ? nullptr : it->second();
}

bool Has(std::string_view typeName) {
    return Table().count(typeName) > 0;
}

std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (auto& [k, v] : Table()) out.push_back(k);
    return out;
}
}  // namespace ComponentRegistry
