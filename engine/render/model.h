// Models: named meshes read from glTF 2.0 binary files (.glb), the node hierarchy flattened into
// the vertices, held in memory so that scenes can check them headless and renderers upload them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vec.h"
#include "engine/render/texture.h"

struct ModelVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    Color color;  // vertex colour times the material's base colour
};

// Triangles of one mesh that share a texture (or none).
struct ModelPart {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;  // three a triangle, each below vertices.size()
    int texture = -1;               // index into Model::textures; -1 draws the colours alone
};

struct ModelMesh {
    std::string name;
    std::vector<ModelPart> parts;
    Vec3 boundsMin, boundsMax;  // of every vertex, in the mesh's own space
};

struct Model {
    // Larger files are refused before they are read (the biggest of ours is far below).
    static constexpr size_t MaxFileBytes = size_t{32} << 20;
    // Totals over every mesh, checked before a primitive is appended: a mesh used by many
    // nodes is copied for each, so the file's size alone does not bound them.
    static constexpr size_t MaxVertices = size_t{1} << 21;
    static constexpr size_t MaxIndices = size_t{3} << 21;

    std::string name;  // the file as named (an asset path)
    std::vector<ModelMesh> meshes;
    std::vector<std::shared_ptr<Texture>> textures;

    const ModelMesh* FindMesh(std::string_view meshName) const;
    // "a", "b" and "c" for messages that list what a model holds.
    std::string MeshNames() const;

    // Reads a .glb: embedded buffers and images only. Every node of the default scene (or of
    // all root nodes) that carries a mesh gives a ModelMesh named after the node (else after
    // the mesh), its world transform applied; nodes of the same name add to one mesh.
    // Null, with "model: <name>: <what>" in `error`, for anything malformed: a wrong magic, a
    // truncated file, an external URI, an accessor or index out of range, a texture that is
    // no picture, a hierarchy that is not a forest (a node that is a child twice, has two
    // parents or is also a root), more than MaxVertices or MaxIndices in all.
    static std::shared_ptr<Model> FromBytes(const std::vector<uint8_t>& bytes,
                                            const std::string& name, std::string* error);
    // The bytes of `path`, refusing files over MaxFileBytes before reading them; false with
    // "model: <name>: <what>" in `error` when it cannot be read.
    static bool ReadFile(const std::string& path, const std::string& name, std::string& bytes,
                         std::string* error);
    // Reads `path`, refusing files over MaxFileBytes before reading them.
    static std::shared_ptr<Model> FromFile(const std::string& path, const std::string& name,
                                           std::string* error);
};

// What a scene's check needs of a model: its meshes' names, read from the file's header and
// JSON chunk alone, so that a headless run does not build a city's vertices to learn that it
// has its buildings. The names are those Model::FromBytes gives; faults deeper in the file (an
// accessor out of range, a picture that does not decode, too many vertices) are only found by
// loading the model in full, as the renderer does when it first draws it.
struct ModelOutline {
    std::string name;                 // the file as named (an asset path)
    std::vector<std::string> meshes;  // in the order Model::FromBytes makes them

    bool HasMesh(std::string_view meshName) const;
    std::string MeshNames() const;

    // Null, with "model: <name>: <what>" in `error`, for a wrong magic, a truncated file or
    // JSON chunk, an external URI, a hierarchy that is not a forest or too deep, a node naming
    // a mesh out of range, and a scene with no mesh.
    // `bytes` is the start of the file, at least through its JSON chunk, and `fileSize` the
    // length of all of it (the same as `size` when all of it is given).
    static std::shared_ptr<ModelOutline> FromBytes(const uint8_t* bytes, size_t size,
                                                   const std::string& name, std::string* error,
                                                   size_t fileSize = SIZE_MAX);
    // The start of the file `path` that an outline needs, and the file's size.
    static bool ReadStart(const std::string& path, const std::string& name, std::string& bytes,
                          size_t& fileSize, std::string* error);
};

namespace ModelLibrary {
// The model at an asset path (relative to assets/, or absolute), loaded once and kept.
// Null with the reason in `error` when it does not load.
std::shared_ptr<const Model> Get(const std::string& assetPath, std::string* error = nullptr);
// Its outline, read once and kept (from the model itself when that is loaded already).
std::shared_ptr<const ModelOutline> Outline(const std::string& assetPath,
                                            std::string* error = nullptr);
// Forgets every loaded model and outline (tests).
void Clear();
}  // namespace ModelLibrary
