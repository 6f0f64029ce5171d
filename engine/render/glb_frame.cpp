// The glTF binary container's frame: the 12-byte header, then the JSON chunk.
#include "engine/render/glb_frame.h"

#include <algorithm>
#include <cstring>

namespace Glb {
namespace {

constexpr uint32_t Magic = 0x46546C67;  // "glTF"
constexpr uint32_t JsonChunk = 0x4E4F534A;

// Copies the bytes because `at` need not be aligned for a 32-bit read. There is no bounds check
// here; callers make sure that at + 4 bytes exist.
uint32_t ReadU32(const uint8_t* b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b + at, 4);
    return v;  // glTF binaries are little-endian, as every machine we build for
}

}  // namespace

// The 20 bytes are the 12-byte header plus the chunk's length and type. A stored length of 1000
// gives 1020.
size_t JsonEnd(const uint8_t* b, size_t size) {
    return size < 20 ? 0 : 20 + size_t(ReadU32(b, 12));
}

// `size` is the whole file's length and `available` the bytes present in `b`, so a caller can read
// 20 bytes, ask JsonEnd and then load only that much.
nlohmann::json CheckContainer(const uint8_t* b, size_t available, size_t size) {
    if (size < 12)
        throw Bad("truncated: " + std::to_string(size) +
                  " bytes, shorter than the 12-byte glTF binary header");
    if (available < std::min<size_t>(size, 20)) throw Bad("the header was not read in full");
    if (ReadU32(b, 0) != Magic) throw Bad("not a glTF binary file (wrong magic)");
    if (uint32_t version = ReadU32(b, 4); version != 2)
        throw Bad("glTF binary version " + std::to_string(version) + ", only 2 is read");
    uint32_t length = ReadU32(b, 8);
    if (length > size)
        throw Bad("truncated: the header says " + std::to_string(length) + " bytes, the file has " +
                  std::to_string(size));
    if (length < 20) throw Bad("truncated: no JSON chunk after the header");
    uint32_t jsonLength = ReadU32(b, 12);
    if (ReadU32(b, 16) != JsonChunk) throw Bad("the first chunk is not the JSON chunk");
    // Added in 64 bits, because a length near the 32-bit limit would wrap: 0xFFFFFFF0 + 20 would
    // become 4 and pass.
    if (uint64_t(jsonLength) + 20 > length)
        throw Bad("truncated: the JSON chunk runs past the end of the file");
    if (uint64_t(jsonLength) + 20 > available)
        throw Bad("the JSON chunk was not read in full");
    // With exceptions off, bad JSON yields a discarded value, which is turned into Bad like the
    // other failures.
    auto doc = nlohmann::json::parse(b + 20, b + 20 + jsonLength, nullptr, false);
    if (doc.is_discarded()) throw Bad("the JSON chunk is not valid JSON");
    for (const char* list : {"buffers", "images"}) {
        if (!doc.is_object() || !doc.contains(list) || !doc[list].is_array()) continue;
        // The list name loses its final "s" for the message: "images" at index 2 reads "image 2
        // names a URI".
        for (size_t i = 0; i < doc[list].size(); ++i)
            if (doc[list][i].is_object() && doc[list][i].contains("uri"))
                throw Bad(std::string(list, std::strlen(list) - 1) + " " + std::to_string(i) +
                          " names a URI; only data embedded in the file is read");
    }
    return doc;
}

std::string ListNames(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size() && i < 12; ++i)
        out += (i ? ", '" : "'") + names[i] + "'";
    if (names.size() > 12) out += ", ...";
    return out.empty() ? "none" : out;
}

}  // namespace Glb
