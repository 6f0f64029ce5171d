// Reading .mo files: a header, then two tables of (length, offset) pairs, the originals and
// their translations, in the order msgfmt wrote them.
#include "engine/i18n/catalogue.h"

#include <cstdint>

namespace {

// Turns the bytes of a .mo file into a hash map from original text to translation, then answers
// lookups from that map. FromBytes checks the header and the extent of both tables before it reads
// a string, and checks the extent of each string as it goes, so the caller gets a whole catalogue
// or none. A text with a context is stored under the context, a separator byte and the text
// joined, which is the key the two-argument Find rebuilds.
constexpr uint32_t Magic = 0x950412de;
constexpr uint32_t SwappedMagic = 0xde120495;
constexpr char ContextSeparator = '\x04';

uint32_t Swap(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}

}  // namespace

std::optional<Catalogue> Catalogue::FromBytes(std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Catalogue> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (bytes.size() < 20) return fail("too short for a catalogue");
    bool swapped = false;
    // Builds the number from single bytes, lowest first, so the result does not depend on the
    // host's byte order or on alignment. It checks no range: callers must know that at + 4 bytes
    // exist.
    auto word = [&](size_t at) -> uint32_t {
        uint32_t v = uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                     uint32_t(uint8_t(bytes[at + 2])) << 16 |
                     uint32_t(uint8_t(bytes[at + 3])) << 24;
        return swapped ? Swap(v) : v;
    };
    uint32_t magic = word(0);
    if (magic == SwappedMagic)
        swapped = true;
    else if (magic != Magic)
        return fail("not a compiled catalogue (no .mo magic number)");
    if (uint32_t revision = word(4) >> 16; revision > 1)
        return fail("catalogue format " + std::to_string(revision) + " is not supported");
    // Held in 64 bits so that the sums below cannot wrap: a count of 0x20000000 times 8 would be 0
    // in 32 bits and pass the check.
    uint64_t count = word(8), originals = word(12), translations = word(16);
    if (originals + count * 8 > bytes.size() || translations + count * 8 > bytes.size())
        return fail("the string tables run past the end of the file");
    auto text = [&](uint64_t table, uint64_t i, std::string* out) {
        uint64_t length = word(size_t(table + i * 8)), offset = word(size_t(table + i * 8 + 4));
        if (offset + length > bytes.size()) return false;
        out->assign(bytes.substr(size_t(offset), size_t(length)));
        return true;
    };
    Catalogue catalogue;
    for (uint64_t i = 0; i < count; ++i) {
        std::string original, translated;
        if (!text(originals, i, &original) || !text(translations, i, &translated))
            return fail("string " + std::to_string(i) + " runs past the end of the file");
        // Plural forms keep their first (singular) text; the game has no plural texts.
        if (size_t nul = original.find('\0'); nul != std::string::npos) original.resize(nul);
        if (size_t nul = translated.find('\0'); nul != std::string::npos) translated.resize(nul);
        // The empty original holds the catalogue's header, not a text.
        if (original.empty() || translated.empty()) continue;
        // emplace keeps the first entry when two originals are equal after the cut at the NUL.
        catalogue._texts.emplace(std::move(original), std::move(translated));
    }
    return catalogue;
}

const std::string* Catalogue::Find(std::string_view english) const {
    auto it = _texts.find(std::string(english));
    return it == _texts.end() ? nullptr : &it->second;
}

const std::string* Catalogue::Find(std::string_view context, std::string_view english) const {
    std::string key;
    key.reserve(context.size() + 1 + english.size());
    // For context "language" and text "English" the key is "language", the byte 4, "English".
    key.append(context).push_back(ContextSeparator);
    key.append(english);
    auto it = _texts.find(key);
    return it == _texts.end() ? nullptr : &it->second;
}
