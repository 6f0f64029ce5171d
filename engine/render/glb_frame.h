// What both readers of glTF binaries share: the container's frame (header and JSON chunk),
// the scene's roots and the check that the node hierarchy is a forest. The full reader
// (model_gltf.cpp) builds the meshes; the outline (model_outline.cpp) only names them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace Glb {

// A failure on the way; caught once at the top of each reader and turned into the error text.
struct Bad : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Checks the header and the JSON chunk's frame and refuses data that names files outside the
// model; returns the JSON chunk parsed. `bytes` holds the start of a file of `fileSize` bytes
// (`size` of them, at least up to the JSON chunk's end: see JsonEnd).
nlohmann::json CheckContainer(const uint8_t* bytes, size_t size, size_t fileSize);
inline nlohmann::json CheckContainer(const uint8_t* bytes, size_t size) {
    return CheckContainer(bytes, size, size);
}
// Where the JSON chunk ends, from the first 20 bytes; 0 when they are too few to tell.
size_t JsonEnd(const uint8_t* bytes, size_t size);

// The nodes a model's meshes are gathered from: the default scene's, else the first scene's,
// else every node that is nobody's child.
template <class ChildrenOf>
std::vector<int> Roots(int defaultScene, const std::vector<std::vector<int>>& scenes,
                       size_t nodeCount, ChildrenOf childrenOf) {
    if (defaultScene >= 0 && size_t(defaultScene) < scenes.size())
        return scenes[size_t(defaultScene)];
    if (!scenes.empty()) return scenes[0];
    std::vector<bool> isChild(nodeCount);
    for (size_t i = 0; i < nodeCount; ++i)
        for (int c : childrenOf(i))
            if (c >= 0 && size_t(c) < nodeCount) isChild[size_t(c)] = true;
    std::vector<int> roots;
    for (size_t i = 0; i < nodeCount; ++i)
        if (!isChild[i]) roots.push_back(int(i));
    return roots;
}

// The hierarchy must be a forest: every node reached once at most. A node listed as a child
// twice, or by two parents, or both a root and a child, would be walked once per way to it,
// and a chain of such nodes doubles the work at every level.
template <class ChildrenOf>
void CheckForest(size_t nodeCount, const std::vector<int>& roots, ChildrenOf childrenOf) {
    auto node = [](size_t i) { return "node " + std::to_string(i); };
    constexpr int Root = -2, None = -1;
    std::vector<int> parent(nodeCount, None);
    for (int r : roots) {
        if (r < 0 || size_t(r) >= nodeCount)
            throw Bad(node(size_t(r < 0 ? 0 : r)) + " is out of range (the model has " +
                      std::to_string(nodeCount) + ")");
        if (parent[size_t(r)] == Root) throw Bad(node(size_t(r)) + " is a root of the scene twice");
        parent[size_t(r)] = Root;
    }
    for (size_t i = 0; i < nodeCount; ++i)
        for (int c : childrenOf(i)) {
            if (c < 0 || size_t(c) >= nodeCount)
                throw Bad(node(i) + " names child " + std::to_string(c) +
                          ", out of range (the model has " + std::to_string(nodeCount) + ")");
            int& p = parent[size_t(c)];
            if (p == Root)
                throw Bad(node(size_t(c)) + " is a root of the scene and also a child of " +
                          node(i));
            if (p == int(i)) throw Bad(node(size_t(c)) + " is a child of " + node(i) + " twice");
            if (p != None)
                throw Bad(node(size_t(c)) + " has two parents, " + node(size_t(p)) + " and " +
                          node(i));
            p = int(i);
        }
}

// A forest has no cycles, but a chain may still be long.
constexpr int MostDepth = 64;

// "'a', 'b', 'c'" for messages that list what a model holds (at most twelve, then "...").
std::string ListNames(const std::vector<std::string>& names);

}  // namespace Glb
