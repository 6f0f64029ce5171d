// Share code writing and reading.
#include "builder/share_code.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "builder/road_fixer.h"
#include "engine/io/base64.h"

namespace {

// Packs a town into one line of text and rebuilds it. EncodeShareCode and DecodeShareCode walk the
// same fields in the same order and widths, one through BitWriter and the other through BitReader,
// so a change to one side needs the same change on the other. Field widths depend on values sent
// earlier: the grid size and the number of model names set how many bits later indices take. The
// decoder checks the text, version and checksum first, then ranges as it reads, and last hands the
// finished town to ValidateTown.
constexpr std::string_view Prefix = "TV";
constexpr int MaxModels = 255;
// The largest length that the 6-bit length field can hold.
constexpr size_t MaxModelName = 63;
// A 256 x 256 town of buildings in every cell stays well below this.
constexpr size_t MaxCodeLength = 400000;

// CRC-32 in its reflected form, one table lookup per byte. The table is built on the first call
// and kept. An empty input gives 0, as the two inversions cancel out.
uint32_t Crc32(const std::vector<uint8_t>& bytes) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Five values need 3 bits and 256 need 8. A count of 0 or 1 gives 0 bits: such a field takes no
// room in the code and reads back as 0.
int BitsFor(size_t count) {  // bits that hold every value below `count`
    int bits = 0;
    while ((size_t(1) << bits) < count) ++bits;
    return bits;
}

// Fills each byte from its lowest bit up. Put(5, 3) on an empty writer makes the byte 0x05, and
// Put(1, 1) after it sets bit 3, giving 0x0D. Bits of the value above the given width are dropped
// silently, so callers must pick a width that fits.
class BitWriter {
public:
    void Put(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            // A byte is added only when a bit needs it, so the body has no unused byte at its end;
            // AtEnd relies on that.
            if (_used == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() |= uint8_t(1u << _used);
            _used = (_used + 1) % 8;
        }
    }
    std::vector<uint8_t> bytes;

private:
    int _used = 0;
};

// Thrown by a read past the last byte and by a model index outside the name list, so that nested
// reads need no error returns. DecodeShareCode catches it.
struct Truncated {};

// Reads bits in the order BitWriter puts them. It keeps a reference, so the byte vector must
// outlive it.
class BitReader {
public:
    explicit BitReader(const std::vector<uint8_t>& bytes) : _bytes(bytes) {}
    uint32_t Get(int bits) {
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++_bit) {
            if (_bit / 8 >= _bytes.size()) throw Truncated{};
            if ((_bytes[_bit / 8] >> (_bit % 8)) & 1) value |= 1u << i;
        }
        return value;
    }
    // Only zero bits of the last byte remain.
    bool AtEnd() const {
        // The bits read, rounded up to whole bytes, must cover the body exactly: 17 bits read need
        // a body of 3 bytes.
        if ((_bit + 7) / 8 != _bytes.size()) return false;
        // On a byte boundary the last byte is fully used, and its value must not be mistaken for
        // leftover bits.
        return _bit % 8 == 0 || (_bytes.back() >> (_bit % 8)) == 0;
    }

private:
    const std::vector<uint8_t>& _bytes;
    size_t _bit = 0;
};

// Steps to the road before: left, right, down, up.
constexpr int StepX[4] = {-1, 1, 0, 0};
// The index into these two tables is what a code stores as a 2-bit step, so reordering them would
// turn the roads of existing codes.
constexpr int StepZ[4] = {0, 0, -1, 1};

// Quarter turns 0 to 270 become 0 to 3.
void PutTurn(BitWriter& w, int turn) {
    w.Put(uint32_t(turn / 90), 2);
}

// The table's tile for the road at p, from the road cells alone.
RoadFixer::TileTurn TableTile(const TownData& town, Point p) {
    // Cells off the grid read as None, so a road on the edge never indexes outside the cells.
    auto kind = [&](int x, int z) {
        if (x < 0 || z < 0 || x >= town.width || z >= town.height) return CellType::None;
        return town.At(x, z);
    };
    // The order here is left, up, right, down, unlike the step tables. The encoder calls this with
    // buildings in the grid, the decoder before it has read them, so both get the same tile only
    // while TileFor tells roads from everything else and no more.
    return RoadFixer::TileFor(
        {kind(p.X - 1, p.Y), kind(p.X, p.Y + 1), kind(p.X + 1, p.Y), kind(p.X, p.Y - 1)});
}

}  // namespace

std::string EncodeShareCode(const TownData& town, const RoadTileNames* roadTiles) {
    std::vector<std::string> models;
    // Gives a name its index, adding it on first sight. The names must all be in before the list
    // is written below; calls after that only look up.
    auto modelIndex = [&](const std::string& name) {
        for (size_t i = 0; i < models.size(); ++i)
            if (models[i] == name) return uint32_t(i);
        models.push_back(name);
        return uint32_t(models.size() - 1);
    };
    if (roadTiles)
        for (const std::string& name : *roadTiles) modelIndex(name);
    // Structures by cell index, as pointers into the town's own list.
    std::vector<const TownStructure*> at(town.cells.size(), nullptr);
    for (const TownStructure& s : town.structures) {
        modelIndex(s.model);
        at[size_t(s.z) * size_t(town.width) + size_t(s.x)] = &s;
    }
    BitWriter w;
    // One less than the size, so that 1 to 256 fits in 8 bits.
    w.Put(uint32_t(town.width - 1), 8);
    w.Put(uint32_t(town.height - 1), 8);
    w.Put(uint32_t(models.size()), 8);
    for (const std::string& name : models) {
        w.Put(uint32_t(name.size()), 6);
        for (char c : name) w.Put(uint8_t(c), 8);
    }
    const int modelBits = BitsFor(models.size());
    const int cellBits = BitsFor(town.cells.size());
    w.Put(roadTiles ? 1 : 0, 1);
    if (roadTiles)
        for (const std::string& name : *roadTiles) w.Put(modelIndex(name), modelBits);
    // One bit more than a cell index, because the count may equal the number of cells: 256 roads
    // in a 16 x 16 town need 9 bits, while its indices need 8.
    w.Put(uint32_t(town.roads.size()), cellBits + 1);
    for (size_t i = 0; i < town.roads.size(); ++i) {
        Point p = town.roads[i];
        int step = -1;
        // From a road at (3, 4) to one at (4, 4) the step is 1. When the road is no neighbour of
        // the one before, step stays -1 and the full cell index is written.
        if (i > 0)
            for (int d = 0; d < 4; ++d)
                if (town.roads[i - 1].X + StepX[d] == p.X && town.roads[i - 1].Y + StepZ[d] == p.Y)
                    step = d;
        w.Put(step >= 0 ? 1 : 0, 1);
        if (step >= 0)
            w.Put(uint32_t(step), 2);
        else
            w.Put(uint32_t(p.Y * town.width + p.X), cellBits);
    }
    for (Point p : town.roads) {
        const TownStructure& s = *at[size_t(p.Y) * size_t(town.width) + size_t(p.X)];
        if (roadTiles) {
            RoadFixer::TileTurn t = TableTile(town, p);
            // A road whose model or turn differs from the table's is written out in full after a 0
            // bit, so its look survives the trip.
            bool asTable = s.model == (*roadTiles)[t.tile] && s.turn == t.turn;
            w.Put(asTable ? 1 : 0, 1);
            if (asTable) continue;
        }
        w.Put(modelIndex(s.model), modelBits);
        PutTurn(w, s.turn);
    }
    // The other cells, row by row: 1 and the building's model and turn, or 0.
    for (size_t i = 0; i < town.cells.size(); ++i) {
        if (town.cells[i] == CellType::Road) continue;
        w.Put(town.cells[i] == CellType::Structure ? 1 : 0, 1);
        if (town.cells[i] != CellType::Structure) continue;
        w.Put(modelIndex(at[i]->model), modelBits);
        // Buildings are almost never turned: 0 for no turn, else 1 and the quarter turns.
        w.Put(at[i]->turn != 0 ? 1 : 0, 1);
        if (at[i]->turn != 0) PutTurn(w, at[i]->turn);
    }
    std::vector<uint8_t> bytes = w.bytes;
    // The sum covers the packed body alone and follows it, lowest byte first.
    uint32_t crc = Crc32(bytes);
    for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(crc >> (8 * k)));
    return std::string(Prefix) + std::to_string(ShareCodeVersion) + "." + Base64::Encode(bytes, Base64::Alphabet::UrlSafe);
}

std::optional<TownData> DecodeShareCode(std::string_view code, std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<TownData> {
        if (error) *error = "share code: " + what;
        return std::nullopt;
    };
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r' || code.back() == ' '))
        code.remove_suffix(1);
    while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
    // Tested before decoding, so that an overlong text costs no more work.
    if (code.size() > MaxCodeLength) return fail("too long to be a town");
    if (code.substr(0, Prefix.size()) != Prefix) return fail("not a town code (it starts 'TV')");
    size_t dot = code.find('.');
    if (dot == std::string_view::npos) return fail("not a town code (no '.' after the version)");
    // The prefix holds no dot, so the dot found lies at or after its end and the subtraction
    // cannot wrap.
    std::string_view version = code.substr(Prefix.size(), dot - Prefix.size());
    if (version != std::to_string(ShareCodeVersion))
        return fail("version '" + std::string(version) + "' is not one this game reads (it reads " +
                    std::to_string(ShareCodeVersion) + ")");
    auto bytes = Base64::Decode(code.substr(dot + 1), Base64::Alphabet::UrlSafe);
    if (!bytes) return fail("a character that cannot be in a code, or a cut-off code");
    // Four bytes of checksum and at least one of body; the subtractions below need this.
    if (bytes->size() < 5) return fail("cut off");
    uint32_t stored = 0;
    for (int k = 0; k < 4; ++k)
        stored |= uint32_t((*bytes)[bytes->size() - 4 + size_t(k)]) << (8 * k);
    bytes->resize(bytes->size() - 4);
    if (Crc32(*bytes) != stored) return fail("the checksum does not match (changed or cut off)");

    try {
        BitReader r(*bytes);
        // Width first, then height: two statements, since the order in which the arguments
        // of one call are read is not fixed.
        const int width = int(r.Get(8)) + 1;
        const int height = int(r.Get(8)) + 1;
        TownData town = TownData::Empty(width, height);
        std::vector<std::string> models(r.Get(8));
        for (std::string& name : models) {
            size_t length = r.Get(6);
            if (length == 0 || length > MaxModelName) return fail("a model name of bad length");
            for (size_t i = 0; i < length; ++i) {
                char c = char(r.Get(8));
                // Whether char is signed or not, bytes from 0x80 up fail one of the two
                // comparisons.
                if (c < 0x21 || c > 0x7E) return fail("a model name with an unprintable byte");
                name += c;
            }
        }
        const int modelBits = BitsFor(models.size());
        const int cellBits = BitsFor(town.cells.size());
        auto model = [&]() -> std::string {
            uint32_t i = r.Get(modelBits);
            // With 6 names an index takes 3 bits, so 6 and 7 can be read but name nothing.
            if (i >= models.size()) throw Truncated{};
            return models[i];
        };
        std::optional<std::array<std::string, 5>> tiles;
        if (r.Get(1)) {
            tiles.emplace();
            for (std::string& name : *tiles) name = model();
        }
        size_t roads = r.Get(cellBits + 1);
        if (roads > town.cells.size()) return fail("more roads than cells");
        std::vector<TownStructure> built;
        for (size_t i = 0; i < roads; ++i) {
            Point p(0, 0);
            if (r.Get(1)) {
                // A step needs a road before it; back() on the empty list would be undefined.
                if (i == 0) return fail("the first road is a step from nothing");
                uint32_t d = r.Get(2);
                p = Point(town.roads.back().X + StepX[d], town.roads.back().Y + StepZ[d]);
            } else {
                uint32_t index = r.Get(cellBits);
                if (index >= town.cells.size()) return fail("a road outside the grid");
                // In a town 10 wide, index 37 is x 7, z 3.
                p = Point(int(index % uint32_t(town.width)), int(index / uint32_t(town.width)));
            }
            // A step can leave the grid, so this must come before the cell is looked up.
            if (p.X < 0 || p.Y < 0 || p.X >= town.width || p.Y >= town.height)
                return fail("a road outside the grid");
            CellType& cell = town.cells[size_t(p.Y) * size_t(town.width) + size_t(p.X)];
            if (cell == CellType::Road) return fail("a road cell named twice");
            cell = CellType::Road;
            town.roads.push_back(p);
        }
        // A second pass, since TableTile needs all the road cells marked before it can tell a
        // road's neighbours.
        for (Point p : town.roads) {
            if (tiles && r.Get(1)) {
                RoadFixer::TileTurn t = TableTile(town, p);
                built.push_back({p.X, p.Y, CellType::Road, (*tiles)[t.tile], t.turn});
                continue;
            }
            std::string m = model();
            built.push_back({p.X, p.Y, CellType::Road, m, int(r.Get(2)) * 90});
        }
        for (size_t i = 0; i < town.cells.size(); ++i) {
            // Road cells have no bit here; the test order keeps the reader from taking one for
            // them.
            if (town.cells[i] == CellType::Road || !r.Get(1)) continue;
            town.cells[i] = CellType::Structure;
            TownStructure s{int(i % size_t(town.width)), int(i / size_t(town.width)),
                            CellType::Structure, model(), 0};
            if (r.Get(1)) {
                s.turn = int(r.Get(2)) * 90;
                // The encoder writes no turn as a single 0 bit, so this form never comes from it.
                if (s.turn == 0) return fail("a turned building without a turn");
            }
            built.push_back(std::move(s));
        }
        if (!r.AtEnd()) return fail("data after the town");
        // Roads were added in road-list order and buildings after them; this puts both in row
        // order. No two share a cell, so the order is unambiguous.
        std::sort(built.begin(), built.end(), [](const TownStructure& a, const TownStructure& b) {
            return a.z != b.z ? a.z < b.z : a.x < b.x;
        });
        town.structures = std::move(built);
        if (std::string fault = ValidateTown(town); !fault.empty()) return fail(fault);
        return town;
    } catch (const Truncated&) {
        return fail("cut off or damaged");
    }
}
