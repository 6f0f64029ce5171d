#include "engine/scene/component_registry.h"

#include <map>

namespace {
std::map<std::string, ComponentRegistry::Factory, std::less<>>& Table() {
    static std::map<std::string, ComponentRegistry::Factory, std::less<>> table;
    return table;
}
}  // namespace

namespace ComponentRegistry {
void Register(const std::string& typeName, Factory factory) { Table()[typeName] = std::move(factory); }

std::unique_ptr<Component> Create(std::string_view typeName) {
    auto it = Table().find(typeName);
    return it == Table().end() ? nullptr : it->second();
}

bool Has(std::string_view typeName) { return Table().count(typeName) > 0; }

std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (auto& [k, v] : Table()) out.push_back(k);
    return out;
}
}  // namespace ComponentRegistry
