// Reading glTF binary files through TinyGLTF: the header and every index checked before use,
// external files refused, pictures decoded by our own texture code.
#include <tiny_gltf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "engine/io/asset_reader.h"
#include "engine/render/glb_frame.h"
#include "engine/render/model.h"

namespace {

using Glb::Bad;

// File access for TinyGLTF: none. Models carry everything they use.
bool NoFileExists(const std::string&, void*) {
    return false;
}
std::string SamePath(const std::string& path, void*) {
    return path;
}
bool NoRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    // TinyGLTF gathers its messages in one string, so refusals are appended, each ended by a
    // newline. FromBytes trims the last one before it throws the text on.
    if (err) *err += "external file '" + path + "' refused\n";
    return false;
}
bool NoWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing files is refused\n";
    return false;
}

// Carries state through the untyped user pointer that TinyGLTF hands to DecodeImage. The textures
// collect here by glTF image index, and FromBytes reads them out once the load has succeeded.
struct ImageSink {
    std::string modelName;
    const tinygltf::Model* model;  // being read; its buffers come before its images
    std::map<int, std::shared_ptr<Texture>> decoded;
};

// Whether [bytes, bytes + size) lies inside one of the model's buffers. TinyGLTF hands an
// image's buffer view over without checking it against its buffer.
bool InsideABuffer(const tinygltf::Model& m, const unsigned char* bytes, int size) {
    // A negative size has to go first: cast to size_t below, it would turn into a huge number.
    if (size < 0) return false;
    // The addresses are compared as integers, because C++ does not define an order between
    // pointers into different arrays.
    auto at = reinterpret_cast<uintptr_t>(bytes);
    for (const tinygltf::Buffer& b : m.buffers) {
        auto begin = reinterpret_cast<uintptr_t>(b.data.data());
        // The start is placed inside the buffer before the rest is measured, so the subtraction
        // cannot wrap. With a 100-byte buffer, a picture at byte 90 has 10 bytes left: a size of
        // 20 fails, a size of 10 passes.
        if (at >= begin && at <= begin + b.data.size() &&
            size_t(size) <= begin + b.data.size() - at)
            return true;
    }
    return false;
}

// TinyGLTF calls this for an image while it is loading. False makes the load fail with the text
// put in `err`, so a model with one unreadable picture is refused as a whole.
bool DecodeImage(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                 const unsigned char* bytes, int size, void* user) {
    auto& sink = *static_cast<ImageSink*>(user);
    // Must come before the copy below, which reads `size` bytes from the pointer it was given.
    if (!InsideABuffer(*sink.model, bytes, size)) {
        if (err) *err += "image " + std::to_string(index) + " runs past the end of its buffer\n";
        return false;
    }
    std::vector<uint8_t> data(bytes, bytes + size);
    std::string why;
    auto texture = Texture::Decode(data, sink.modelName + "#image" + std::to_string(index), &why);
    if (!texture) {
        if (err) *err += "image " + std::to_string(index) + " is not a picture (" + why + ")\n";
        return false;
    }
    // Only the description goes back to TinyGLTF, as four channels of 8 bits; the pixels stay in
    // the texture. It is filled in before the texture is moved into the sink, since the pointer is
    // empty after that.
    image->width = texture->width;
    image->height = texture->height;
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    sink.decoded[index] = std::move(texture);
    return true;
}

// Bytes of one component. 0 stands for a type not listed here, doubles included, and Locate turns
// it into an error.
size_t ComponentBytes(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return 2;
        case TINYGLTF_COMPONENT_TYPE_INT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return 4;
        default:
            return 0;
    }
}

// Turns accessors into plain vectors. Floats and Indices both go through Locate, which checks the
// chain from accessor to buffer view to buffer, so their loops can step through the bytes without
// testing each read. It keeps a reference, so the glTF model must outlive it.
class Reader {
public:
    explicit Reader(const tinygltf::Model& m) : _m(m) {}

    // The accessor's bytes, checked against its view and buffer; `stride` and `element` out.
    const uint8_t* Locate(int index, size_t& stride, size_t& element, size_t& count) const {
        std::string what = "accessor " + std::to_string(index);
        if (index < 0 || size_t(index) >= _m.accessors.size())
            throw Bad(what + " is out of range (the model has " +
                      std::to_string(_m.accessors.size()) + ")");
        const tinygltf::Accessor& a = _m.accessors[size_t(index)];
        if (a.sparse.isSparse) throw Bad(what + " is sparse, which is not read");
        // An accessor may leave out its buffer view, which TinyGLTF reports as -1; that is refused
        // here too.
        if (a.bufferView < 0 || size_t(a.bufferView) >= _m.bufferViews.size())
            throw Bad(what + " names buffer view " + std::to_string(a.bufferView) +
                      ", out of range (the model has " + std::to_string(_m.bufferViews.size()) +
                      ")");
        const tinygltf::BufferView& v = _m.bufferViews[size_t(a.bufferView)];
        if (v.buffer < 0 || size_t(v.buffer) >= _m.buffers.size())
            throw Bad("buffer view " + std::to_string(a.bufferView) + " names buffer " +
                      std::to_string(v.buffer) + ", out of range");
        const tinygltf::Buffer& buf = _m.buffers[size_t(v.buffer)];
        size_t comp = ComponentBytes(a.componentType);
        int n = tinygltf::GetNumComponentsInType(uint32_t(a.type));
        if (comp == 0 || n <= 0) throw Bad(what + " has an unknown component type");
        // A vector of three floats is 3 * 4 = 12 bytes. A view without a stride is tightly packed,
        // so its elements lie those 12 bytes apart; interleaved data gives a larger stride, such
        // as 32.
        element = comp * size_t(n);
        stride = v.byteStride ? v.byteStride : element;
        count = a.count;
        if (stride < element) throw Bad(what + ": its stride is shorter than one element");
        // Written as a subtraction after the offset is known to fit, because the sum of offset and
        // length from a hostile or broken file could wrap round and pass.
        if (v.byteOffset > buf.data.size() || v.byteLength > buf.data.size() - v.byteOffset)
            throw Bad("buffer view " + std::to_string(a.bufferView) +
                      " runs past the end of its buffer");
        // With no elements, count - 1 would wrap round to the largest number.
        if (count > 0) {
            // The last element needs only its own bytes, not a full stride. Three 12-byte elements
            // at offset 12 with stride 32 need 12 + 32 * 2 + 12 = 88 bytes, so an interleaved view
            // of 96 holds them, although 12 + 3 * 32 = 108 would not fit.
            uint64_t need = uint64_t(a.byteOffset) + uint64_t(stride) * (count - 1) + element;
            if (need > v.byteLength) throw Bad(what + " runs past the end of its buffer view");
        }
        return buf.data.data() + v.byteOffset + a.byteOffset;
    }

    // Values of a float (or normalised integer) accessor with `want` components each.
    std::vector<float> Floats(int index, int want, int alsoAllowed = 0) const {
        size_t stride, element, count;
        const uint8_t* p = Locate(index, stride, element, count);
        const tinygltf::Accessor& a = _m.accessors[size_t(index)];
        int n = tinygltf::GetNumComponentsInType(uint32_t(a.type));
        // The default `alsoAllowed` of 0 matches nothing, since Locate has already refused a
        // component count of 0 or less.
        if (n != want && n != alsoAllowed)
            throw Bad("accessor " + std::to_string(index) + " has " + std::to_string(n) +
                      " components, expected " + std::to_string(want));
        // The output has `want` values an element whatever the accessor holds, and starts at 1 so
        // that components it lacks stay 1. A colour of (0.2, 0.4, 0.6) read with want 4 becomes
        // (0.2, 0.4, 0.6, 1), which is opaque.
        std::vector<float> out(count * size_t(want), 1.0f);
        size_t comp = ComponentBytes(a.componentType);
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < n && c < want; ++c) {
                const uint8_t* q = p + i * stride + size_t(c) * comp;
                float value;
                switch (a.componentType) {
                    case TINYGLTF_COMPONENT_TYPE_FLOAT:
                        // Copied rather than read through a cast pointer, as nothing here ensures
                        // that the bytes are aligned for a float.
                        std::memcpy(&value, q, 4);
                        break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                        // The full range of an unsigned integer maps to 0 to 1: a byte of 51 gives
                        // 0.2, 255 gives 1.
                        value = float(*q) / 255.0f;
                        break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                        uint16_t s;
                        std::memcpy(&s, q, 2);
                        value = float(s) / 65535.0f;
                        break;
                    }
                    default:
                        throw Bad("accessor " + std::to_string(index) +
                                  " has a component type this loader does not read here");
                }
                out[i * size_t(want) + size_t(c)] = value;
            }
        return out;
    }

    // Widens indices of 8, 16 or 32 bits to 32. They are not compared with a vertex count, which
    // is unknown here; Flattener::Add does that before it uses them.
    std::vector<uint32_t> Indices(int index) const {
        size_t stride, element, count;
        const uint8_t* p = Locate(index, stride, element, count);
        const tinygltf::Accessor& a = _m.accessors[size_t(index)];
        if (a.type != TINYGLTF_TYPE_SCALAR)
            throw Bad("accessor " + std::to_string(index) + " holds indices but is not scalar");
        std::vector<uint32_t> out(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* q = p + i * stride;
            switch (a.componentType) {
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    out[i] = *q;
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t s;
                    std::memcpy(&s, q, 2);
                    out[i] = s;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                    std::memcpy(&out[i], q, 4);
                    break;
                default:
                    throw Bad("accessor " + std::to_string(index) +
                              " holds indices of a signed or float type");
            }
        }
        return out;
    }

private:
    const tinygltf::Model& _m;
};

// The node's transform relative to its parent. A full matrix wins over translation, rotation and
// scale; a node with none of these gets the identity.
glm::mat4 LocalMatrix(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        glm::mat4 m;
        // glTF stores matrices column by column, as glm does: element 12 is column 3, row 0, the x
        // of the translation.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) m[c][r] = float(n.matrix[size_t(c * 4 + r)]);
        return m;
    }
    // Each step multiplies on the right, so a point is scaled first, then rotated, then moved.
    // With scale 2 and translation 5 along x, a point at x = 1 lands at 1 * 2 + 5 = 7; the
    // opposite order would give 12.
    glm::mat4 m(1.0f);
    if (n.translation.size() == 3)
        m = glm::translate(m, glm::vec3(n.translation[0], n.translation[1], n.translation[2]));
    // glTF stores a quaternion as x, y, z, w, while glm's constructor takes w first.
    if (n.rotation.size() == 4)
        m *= glm::mat4_cast(glm::quat(float(n.rotation[3]), float(n.rotation[0]),
                                      float(n.rotation[1]), float(n.rotation[2])));
    if (n.scale.size() == 3) m = glm::scale(m, glm::vec3(n.scale[0], n.scale[1], n.scale[2]));
    return m;
}

// Walks the node trees and appends each mesh it meets to the output model, with the node's world
// transform baked into the vertices. The totals run on from one root to the next, so one Flattener
// must serve all roots of a model for the limits to hold.
class Flattener {
public:
    Flattener(const tinygltf::Model& m, Model& out, const std::map<int, int>& imageToTexture)
        : _m(m), _out(out), _read(m), _imageToTexture(imageToTexture) {}

    // Handles a node, then its children, depth first. It does not remember visited nodes and
    // relies on Glb::CheckForest having run; the depth limit bounds the recursion, and so the
    // stack.
    void Node(int index, const glm::mat4& parent, int depth) {
        if (index < 0 || size_t(index) >= _m.nodes.size())
            throw Bad("node " + std::to_string(index) + " is out of range (the model has " +
                      std::to_string(_m.nodes.size()) + ")");
        if (depth > Glb::MostDepth)
            throw Bad("the node hierarchy is deeper than " + std::to_string(Glb::MostDepth) +
                      " levels");
        const tinygltf::Node& n = _m.nodes[size_t(index)];
        // The parent's matrix stands on the left, so a vertex goes through the node's own
        // transform first and then through those of its ancestors.
        glm::mat4 world = parent * LocalMatrix(n);
        if (n.mesh >= 0) {
            if (size_t(n.mesh) >= _m.meshes.size())
                throw Bad("node " + std::to_string(index) + " names mesh " +
                          std::to_string(n.mesh) + ", out of range (the model has " +
                          std::to_string(_m.meshes.size()) + ")");
            const tinygltf::Mesh& mesh = _m.meshes[size_t(n.mesh)];
            // ModelOutline promises the same names from the JSON alone, so a change to this choice
            // must be made there too, or a scene's check and the loaded model disagree.
            Add(n.name.empty() ? mesh.name : n.name, mesh, world);
        } else if (n.mesh < -1) {
            // -1 is TinyGLTF's mark for a node without a mesh; lower values are malformed.
            throw Bad("node " + std::to_string(index) + " names mesh " + std::to_string(n.mesh));
        }
        for (int child : n.children) Node(child, world, depth + 1);
    }

private:
    size_t AccessorCount(int index) const {
        if (index < 0 || size_t(index) >= _m.accessors.size()) return 0;  // refused when read
        return _m.accessors[size_t(index)].count;
    }

    // Both totals are tested before either changes, and neither ever passes its limit, so the
    // subtractions cannot wrap. With 2,000,000 vertices taken of 2,097,152, another 97,152 fit and
    // 100,000 are refused.
    void Reserve(const std::string& what, size_t vertices, size_t indices) {
        if (vertices > Model::MaxVertices - _vertices)
            throw Bad(what + " brings the model past " + std::to_string(Model::MaxVertices) +
                      " vertices");
        if (indices > Model::MaxIndices - _indices)
            throw Bad(what + " brings the model past " + std::to_string(Model::MaxIndices) +
                      " indices");
        _vertices += vertices;
        _indices += indices;
    }

    // Finds or creates the output mesh. The reference points into a vector and lasts only until
    // another mesh is added, so Add asks once and creates no other mesh while it holds it. Nodes
    // and meshes without names all share the mesh named "".
    ModelMesh& MeshNamed(const std::string& name) {
        for (auto& m : _out.meshes)
            if (m.name == name) return m;
        _out.meshes.push_back({});
        _out.meshes.back().name = name;
        return _out.meshes.back();
    }

    // Copies one mesh's primitives into the output. Each primitive is read and checked in full
    // before any of its vertices are appended. When a later one throws, the earlier ones are
    // already in, which does no harm because FromBytes then drops the whole model.
    void Add(const std::string& name, const tinygltf::Mesh& mesh, const glm::mat4& world) {
        ModelMesh& target = MeshNamed(name);
        // The inverse transpose keeps normals at right angles to their surface under uneven scale.
        // With x scaled by 2, the edge (1, -1, 0) becomes (2, -1, 0) and its normal (1, 1, 0)
        // becomes (0.5, 1, 0): their dot product is still 0. The world matrix itself would give
        // (2, 1, 0) and a product of 3.
        glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
        for (size_t p = 0; p < mesh.primitives.size(); ++p) {
            const tinygltf::Primitive& prim = mesh.primitives[p];
            std::string what = "mesh '" + mesh.name + "' primitive " + std::to_string(p);
            // glTF takes triangles when a primitive names no mode, so -1 passes as well.
            if (prim.mode != -1 && prim.mode != TINYGLTF_MODE_TRIANGLES)
                throw Bad(what + " is not made of triangles");
            auto attr = [&](const char* key) {
                auto it = prim.attributes.find(key);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            if (attr("POSITION") < 0) throw Bad(what + " has no POSITION");
            // The totals are checked before anything is read or appended: a mesh named by many
            // nodes is copied once per node, and its bytes alone do not bound that.
            Reserve(
                what, AccessorCount(attr("POSITION")),
                prim.indices >= 0 ? AccessorCount(prim.indices) : AccessorCount(attr("POSITION")));
            // The number of positions is the vertex count that everything below is measured
            // against.
            std::vector<float> pos = _read.Floats(attr("POSITION"), 3);
            size_t count = pos.size() / 3;
            // The vertex loop below indexes all these arrays by the same i, so a shorter one would
            // be read past its end.
            auto sameCount = [&](const std::vector<float>& v, int comps, const char* key) {
                if (v.size() != count * size_t(comps))
                    throw Bad(what + ": " + key + " has another vertex count than POSITION");
            };
            std::vector<float> nrm, uv, col;
            // The assignment happens inside the argument and yields the vector itself, so the
            // array is filled first and then measured. It stays empty when the attribute is
            // absent, which the loop below tests.
            if (attr("NORMAL") >= 0) sameCount(nrm = _read.Floats(attr("NORMAL"), 3), 3, "NORMAL");
            if (attr("TEXCOORD_0") >= 0)
                sameCount(uv = _read.Floats(attr("TEXCOORD_0"), 2), 2, "TEXCOORD_0");
            // Colours with three components are accepted and come back with four, so the count is
            // checked against 4 in both cases.
            if (attr("COLOR_0") >= 0)
                sameCount(col = _read.Floats(attr("COLOR_0"), 4, 3), 4, "COLOR_0");
            std::vector<uint32_t> idx;
            if (prim.indices >= 0) {
                idx = _read.Indices(prim.indices);
            } else {
                // Without indices the vertices form triangles in their order: 0, 1, 2, then 3, 4,
                // 5. The tests below then also refuse a vertex count that is not a multiple of 3.
                idx.resize(count);
                for (size_t i = 0; i < count; ++i) idx[i] = uint32_t(i);
            }
            if (idx.size() % 3 != 0) throw Bad(what + ": the index count is not a multiple of 3");
            // Needed before the face normals, which use these indices to look up positions, and it
            // upholds ModelPart's rule that each index lies below the vertex count.
            for (size_t i = 0; i < idx.size(); ++i)
                if (idx[i] >= count)
                    throw Bad(what + ": index " + std::to_string(idx[i]) + " at " +
                              std::to_string(i) + " is out of range (" + std::to_string(count) +
                              " vertices)");

            // White and no texture are the neutral values for a primitive without a material, as
            // the base colour is multiplied in.
            Color base{1, 1, 1, 1};
            int texture = -1;
            if (prim.material >= 0) {
                if (size_t(prim.material) >= _m.materials.size())
                    throw Bad(what + " names material " + std::to_string(prim.material) +
                              ", out of range (the model has " +
                              std::to_string(_m.materials.size()) + ")");
                const auto& pbr = _m.materials[size_t(prim.material)].pbrMetallicRoughness;
                if (pbr.baseColorFactor.size() == 4)
                    base = {float(pbr.baseColorFactor[0]), float(pbr.baseColorFactor[1]),
                            float(pbr.baseColorFactor[2]), float(pbr.baseColorFactor[3])};
                if (int t = pbr.baseColorTexture.index; t >= 0) {
                    if (size_t(t) >= _m.textures.size())
                        throw Bad("material " + std::to_string(prim.material) + " names texture " +
                                  std::to_string(t) + ", out of range (the model has " +
                                  std::to_string(_m.textures.size()) + ")");
                    // A glTF texture only points to an image, so two lookups lead to the place in
                    // Model::textures. A texture without a source has -1 here, which the map does
                    // not hold, and ends in the error below.
                    int source = _m.textures[size_t(t)].source;
                    auto it = _imageToTexture.find(source);
                    if (it == _imageToTexture.end())
                        throw Bad("texture " + std::to_string(t) + " names image " +
                                  std::to_string(source) + ", which is missing or no picture");
                    texture = it->second;
                }
            }

            // Primitives with the same texture join one part, even when they come from different
            // nodes of the same name. A new part is made only when none matches, so a texture has
            // at most one part in a mesh.
            ModelPart* part = nullptr;
            for (auto& candidate : target.parts)
                if (candidate.texture == texture) part = &candidate;
            if (!part) {
                target.parts.push_back({});
                part = &target.parts.back();
                part->texture = texture;
            }
            // Indices count from the primitive's own first vertex, so they are shifted by what the
            // part already holds: after 100 vertices, index 2 becomes 102. It must be taken before
            // the loop below appends.
            auto first = uint32_t(part->vertices.size());
            std::vector<glm::vec3> faceNormals;
            if (nrm.empty()) {
                // Without normals each vertex takes the sum of its triangles' faces.
                faceNormals.assign(count, glm::vec3(0));
                for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                    auto at = [&](uint32_t k) {
                        return glm::vec3(pos[k * 3], pos[k * 3 + 1], pos[k * 3 + 2]);
                    };
                    // The cross product is left at its length, twice the triangle's area, so large
                    // faces weigh more in the sum. Vertices shared by several faces come out
                    // smooth; those used by one triangle get its flat normal.
                    glm::vec3 f =
                        glm::cross(at(idx[i + 1]) - at(idx[i]), at(idx[i + 2]) - at(idx[i]));
                    for (int k = 0; k < 3; ++k) faceNormals[idx[i + size_t(k)]] += f;
                }
            }
            for (size_t i = 0; i < count; ++i) {
                // The fourth component of 1 lets the translation act on the position. Normals go
                // through a 3 x 3 matrix instead and are not moved.
                glm::vec4 wp = world * glm::vec4(pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2], 1);
                glm::vec3 n = nrm.empty() ? faceNormals[i]
                                          : glm::vec3(nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]);
                n = normalMatrix * n;
                float len = glm::length(n);
                // The matrix changes lengths, so the normal is scaled back to 1. One of length 0,
                // from a vertex no triangle uses or from triangles without area, points up instead
                // of being divided by zero; a length that is not a number fails the test and
                // points up too.
                n = len > 0 ? n / len : glm::vec3(0, 1, 0);
                ModelVertex v;
                v.position = {wp.x, wp.y, wp.z};
                v.normal = {n.x, n.y, n.z};
                // glTF counts v from the top of the picture; our textures start at the bottom.
                if (!uv.empty()) v.uv = {uv[i * 2], 1 - uv[i * 2 + 1]};
                Color c = col.empty()
                              ? Color{1, 1, 1, 1}
                              : Color{col[i * 4], col[i * 4 + 1], col[i * 4 + 2], col[i * 4 + 3]};
                v.color = {c.r * base.r, c.g * base.g, c.b * base.b, c.a * base.a};
                part->vertices.push_back(v);
            }
            // Appended after the vertices, so each shifted index refers to a vertex that is
            // already in the part.
            for (uint32_t k : idx) part->indices.push_back(first + k);
        }
    }

    const tinygltf::Model& _m;
    Model& _out;
    Reader _read;
    const std::map<int, int>& _imageToTexture;
    size_t _vertices = 0, _indices = 0;  // appended so far, over every mesh
};

// The box starts at the first vertex rather than at zero, which would pull the origin in: vertices
// from x = 10 to 12 must give 10 to 12, not 0 to 12. A mesh without vertices keeps its default
// bounds.
void ComputeBounds(ModelMesh& mesh) {
    bool any = false;
    for (auto& part : mesh.parts)
        for (auto& v : part.vertices) {
            if (!any) mesh.boundsMin = mesh.boundsMax = v.position;
            any = true;
            mesh.boundsMin = {std::min(mesh.boundsMin.x, v.position.x),
                              std::min(mesh.boundsMin.y, v.position.y),
                              std::min(mesh.boundsMin.z, v.position.z)};
            mesh.boundsMax = {std::max(mesh.boundsMax.x, v.position.x),
                              std::max(mesh.boundsMax.y, v.position.y),
                              std::max(mesh.boundsMax.z, v.position.z)};
        }
}

}  // namespace

// The pointer refers into `meshes` and holds only while the model lives and that vector does not
// change.
const ModelMesh* Model::FindMesh(std::string_view meshName) const {
    for (auto& m : meshes)
        if (m.name == meshName) return &m;
    return nullptr;
}

std::string Model::MeshNames() const {
    std::vector<std::string> names;
    for (auto& m : meshes) names.push_back(m.name);
    return Glb::ListNames(names);
}

// Checks the container, lets TinyGLTF parse it, then flattens the scene into a new model. A
// failure on the way is thrown and caught at the end, so a caller gets a complete model or null,
// never a partly filled one.
std::shared_ptr<Model> Model::FromBytes(const std::vector<uint8_t>& bytes, const std::string& name,
                                        std::string* error) {
    try {
        // Tested here as well as in ReadFile, since bytes may come from elsewhere. It also keeps
        // the size small enough for the unsigned int that TinyGLTF takes.
        if (bytes.size() > MaxFileBytes)
            throw Bad(std::to_string(bytes.size()) + " bytes, more than the " +
                      std::to_string(MaxFileBytes) + " a model may have");
        Glb::CheckContainer(bytes.data(), bytes.size());
        tinygltf::TinyGLTF gltf;
        // The file callbacks and the image loader must both be set before the load starts, as it
        // uses them while parsing.
        gltf.SetFsCallbacks({&NoFileExists, &SamePath, &NoRead, &NoWrite, nullptr});
        tinygltf::Model m;
        // Holds the address of `m`, whose buffers are filled during the load, so DecodeImage can
        // check against them. Both live until the end of this block.
        ImageSink sink{name, &m, {}};
        gltf.SetImageLoader(&DecodeImage, &sink);
        std::string err, warn;
        bool ok = gltf.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(),
                                            static_cast<unsigned int>(bytes.size()), "");
        if (!ok) {
            while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
            throw Bad(err.empty() ? "not a readable glTF binary" : err);
        }
        auto model = std::make_shared<Model>();
        model->name = name;
        std::map<int, int> imageToTexture;
        // Textures are numbered in ascending order of image index, and the map keeps the link from
        // one numbering to the other for the Flattener.
        for (auto& [index, texture] : sink.decoded) {
            imageToTexture[index] = int(model->textures.size());
            model->textures.push_back(texture);
        }
        Flattener flat(m, *model, imageToTexture);
        std::vector<std::vector<int>> scenes;
        for (auto& scene : m.scenes) scenes.push_back(scene.nodes);
        auto childrenOf = [&](size_t i) -> const std::vector<int>& { return m.nodes[i].children; };
        std::vector<int> roots = Glb::Roots(m.defaultScene, scenes, m.nodes.size(), childrenOf);
        // Has to precede the walk: a node reached twice would have its mesh copied twice, and a
        // cycle would go round until the depth limit.
        Glb::CheckForest(m.nodes.size(), roots, childrenOf);
        for (int r : roots) flat.Node(r, glm::mat4(1.0f), 0);
        // Done after all roots, because a later node of the same name can still add vertices to an
        // earlier mesh.
        for (auto& mesh : model->meshes) ComputeBounds(mesh);
        if (model->meshes.empty()) throw Bad("no node of the scene carries a mesh");
        return model;
    } catch (const std::exception& e) {
        // Adds the prefix that the header promises, also to exceptions from the libraries called
        // above. `error` may be null when the caller wants no reason.
        if (error) *error = "model: " + name + ": " + e.what();
        return nullptr;
    }
}

bool Model::ReadFile(const std::string& path, const std::string& name, std::string& bytes,
                     std::string* error) {
    std::string why;
    if (Assets::Read(path, MaxFileBytes, bytes, &why)) return true;
    // rfind from position 0 matches only at the very start, so this tests how the reason begins.
    // It depends on the wording of Assets::Read: should that change, a file over the limit would
    // get the general message.
    if (error)
        *error = "model: " + name + ": " +
                 (why.rfind("is larger", 0) == 0
                      ? "more than the " + std::to_string(MaxFileBytes) + " bytes a model may have"
                      : "cannot read the file (" + why + ")");
    return false;
}

// The file's text is copied into the byte vector that FromBytes takes, so both copies are in
// memory until the load ends.
std::shared_ptr<Model> Model::FromFile(const std::string& path, const std::string& name,
                                       std::string* error) {
    std::string text;
    if (!ReadFile(path, name, text, error)) return nullptr;
    std::vector<uint8_t> bytes(text.begin(), text.end());
    return FromBytes(bytes, name, error);
}
