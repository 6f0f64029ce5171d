// A model's outline: the names of its meshes from the JSON chunk, walked as the full reader
// walks the nodes.
#include <nlohmann/json.hpp>

#include "engine/io/asset_reader.h"
#include "engine/render/glb_frame.h"
#include "engine/render/model.h"

using Glb::Bad;
using nlohmann::json;

namespace {

// Integers of a list field ("children", a scene's "nodes"); anything else in it is refused.
std::vector<int> Indices(const json& owner, const char* key, const std::string& what) {
    std::vector<int> out;
    // A missing list counts as an empty one. The key is tested first because [] on a const json
    // needs it to exist.
    if (!owner.is_object() || !owner.contains(key)) return out;
    const json& list = owner[key];
    if (!list.is_array()) throw Bad(what + ": \"" + key + "\" is not a list");
    for (const json& v : list) {
        if (!v.is_number_integer()) throw Bad(what + ": \"" + key + "\" holds a non-integer");
        out.push_back(v.get<int>());
    }
    return out;
}

const json& List(const json& doc, const char* key) {
    // Static because the function returns a reference, which the caller goes on using after the
    // call.
    static const json empty = json::array();
    if (!doc.contains(key)) return empty;
    if (!doc[key].is_array()) throw Bad(std::string("\"") + key + "\" is not a list");
    return doc[key];
}

std::string Text(const json& owner, const char* key) {
    // A missing name, or one that is not a string, reads as empty instead of failing, which lets
    // FromBytes fall back from the node's name to the mesh's.
    if (!owner.is_object() || !owner.contains(key) || !owner[key].is_string()) return "";
    return owner[key].get<std::string>();
}

}  // namespace

bool ModelOutline::HasMesh(std::string_view meshName) const {
    for (const std::string& m : meshes)
        if (m == meshName) return true;
    return false;
}

std::string ModelOutline::MeshNames() const {
    return Glb::ListNames(meshes);
}

// Fills `bytes` with the start of the file and `fileSize` with the size of the whole, the pair
// that FromBytes takes. A false return leaves the reason in `error`, if given.
bool ModelOutline::ReadStart(const std::string& path, const std::string& name,
                             std::string& bytes, size_t& fileSize, std::string* error) {
    // Most JSON chunks fit in the first read; a longer one is read again to its end.
    constexpr size_t FirstRead = 64 << 10;
    // With start position 0, rfind tests only whether the reason begins with "is larger". The size
    // message therefore depends on the wording Assets::ReadStart uses.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "model: " + name + ": " +
                     (why.rfind("is larger", 0) == 0
                          ? "more than the " + std::to_string(Model::MaxFileBytes) +
                                " bytes a model may have"
                          : "cannot read the file (" + why + ")");
        return false;
    };
    std::string why;
    if (!Assets::ReadStart(path, FirstRead, Model::MaxFileBytes, bytes, fileSize, &why))
        return fail(why);
    size_t end = Glb::JsonEnd(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // If the JSON ends at byte 200000 of a 900000-byte file, the first 65536 bytes are too few and
    // a second read asks for 200000; an end at 50000 needs no second read. An end beyond the file
    // is not read for, and FromBytes gets what the first read brought.
    if (end > bytes.size() && end <= fileSize &&
        !Assets::ReadStart(path, end, Model::MaxFileBytes, bytes, fileSize, &why))
        return fail(why);
    return true;
}

// Works through the checks in order and throws at the first that fails; the catch at the end turns
// that into a null result and a message naming the model. No half-filled outline gets out.
std::shared_ptr<ModelOutline> ModelOutline::FromBytes(const uint8_t* bytes, size_t size,
                                                      const std::string& name, std::string* error,
                                                      size_t fileSize) {
    try {
        // SIZE_MAX stands for "no separate size given": the bytes are then taken as the whole
        // file.
        if (fileSize == SIZE_MAX) fileSize = size;
        if (fileSize > Model::MaxFileBytes)
            throw Bad(std::to_string(fileSize) + " bytes, more than the " +
                      std::to_string(Model::MaxFileBytes) + " a model may have");
        json doc = Glb::CheckContainer(bytes, size, fileSize);
        if (!doc.is_object()) throw Bad("the JSON chunk is not an object");
        const json& nodes = List(doc, "nodes");
        const json& meshes = List(doc, "meshes");
        // Child lists are read for all nodes before the walk, so a malformed list is refused even
        // on a node that no scene reaches.
        std::vector<std::vector<int>> children(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            children[i] = Indices(nodes[i], "children", "node " + std::to_string(i));
        std::vector<std::vector<int>> scenes;
        for (const json& scene : List(doc, "scenes"))
            scenes.push_back(Indices(scene, "nodes", "scene " + std::to_string(scenes.size())));
        // -1 tells Glb::Roots that the file names no default scene.
        int defaultScene = doc.contains("scene") && doc["scene"].is_number_integer()
                               ? doc["scene"].get<int>()
                               : -1;
        // The return type is spelled out because plain deduction would copy the vector on each
        // call.
        auto childrenOf = [&](size_t i) -> const std::vector<int>& { return children[i]; };
        std::vector<int> roots = Glb::Roots(defaultScene, scenes, nodes.size(), childrenOf);
        Glb::CheckForest(nodes.size(), roots, childrenOf);

        auto outline = std::make_shared<ModelOutline>();
        outline->name = name;
        // Depth first from each root, as the full reader gathers them.
        auto visit = [&](auto& self, int index, int depth) -> void {
            if (index < 0 || size_t(index) >= nodes.size())
                throw Bad("node " + std::to_string(index) + " is out of range (the model has " +
                          std::to_string(nodes.size()) + ")");
            // Roots are at depth 0. The limit bounds the recursion, whose depth is otherwise set
            // by the file.
            if (depth > Glb::MostDepth)
                throw Bad("the node hierarchy is deeper than " + std::to_string(Glb::MostDepth) +
                          " levels");
            const json& n = nodes[size_t(index)];
            // -1 means the node carries no mesh; its children are still visited.
            int mesh = n.is_object() && n.contains("mesh") && n["mesh"].is_number_integer()
                           ? n["mesh"].get<int>()
                           : -1;
            if (mesh >= 0) {
                if (size_t(mesh) >= meshes.size())
                    throw Bad("node " + std::to_string(index) + " names mesh " +
                              std::to_string(mesh) + ", out of range (the model has " +
                              std::to_string(meshes.size()) + ")");
                // The node's name wins: node "Door" with mesh "Cube" is listed as "Door", and an
                // unnamed node with that mesh as "Cube".
                std::string meshName = Text(n, "name");
                if (meshName.empty()) meshName = Text(meshes[size_t(mesh)], "name");
                // Names stay in the order first met, and nodes sharing a name give one entry.
                if (!outline->HasMesh(meshName)) outline->meshes.push_back(meshName);
            } else if (mesh < -1) {
                throw Bad("node " + std::to_string(index) + " names mesh " + std::to_string(mesh));
            }
            for (int child : children[size_t(index)]) self(self, child, depth + 1);
        };
        for (int r : roots) visit(visit, r, 0);
        // An outline built here thus has at least one entry, though its name may be empty.
        if (outline->meshes.empty()) throw Bad("no node of the scene carries a mesh");
        return outline;
    } catch (const std::exception& e) {
        if (error) *error = "model: " + name + ": " + e.what();
        return nullptr;
    }
}
