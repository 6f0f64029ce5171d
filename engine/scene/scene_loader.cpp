// Scene files to nodes: the text checked (size, nesting, numbers) before parsing, templates
// read from inside the scene's folder, then every node, component and field with its
// errors collected. One long file because the steps share the error context they build.
#include "engine/scene/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/io/asset_reader.h"
#include "engine/io/read_file.h"
#include "engine/log/log.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/layers.h"
#include "engine/scene/node_template.h"
#include "engine/scene/scene.h"

using nlohmann::json;

namespace {

// A component whose reference fields are set once every node of the file exists.
struct PendingRefs {
    // Owned by its node through AttachComponent, so the tree must stay alive until ResolveRefs has
    // run.
    Component* component;
    // Points into the parsed document (or at a static empty object), so the document must also
    // outlive ResolveRefs.
    const json* fields;
    std::string where;
};

// Reflect runs twice over the same JSON. The value pass fills plain fields and gives lists their
// length; the reference pass runs once all nodes exist, so a reference may name a node that comes
// later in the file.
enum class Phase { Values, References };

// The state of one load: its label, the errors so far, the components still waiting for references
// and the templates the file may name. An error does not stop the walk, so one load reports as
// many problems as it can find, and callers ask Ok() before they use the result. BuildNode has to
// run for every root before ResolveRefs runs once over all of them.
class LoadContext {
public:
    LoadContext(std::string label, Scene& scene) : _label(std::move(label)), _scene(scene) {}

    // Gives lines such as "scene: a.json: /Lamp: Light.range: expected a number, found true",
    // where the part from "/Lamp" up to "Light.range" is the `where` built up by BuildNode,
    // ApplyComponentFields and FieldApplier.
    void Error(const std::string& where, const std::string& what) {
        _errors.push_back("scene: " + _label + ": " + where + ": " + what);
    }
    bool Ok() const { return _errors.empty(); }
    const std::string& Label() const { return _label; }
    const std::vector<std::string>& Errors() const { return _errors; }
    Scene& GetScene() { return _scene; }

    std::unique_ptr<SceneNode> BuildNode(const json& j, const std::string& parentPath,
                                         int depth = 1);
    void ResolveRefs(const std::vector<SceneNode*>& roots);
    // Finds the node a reference names ("/Root/Child"), among `roots`.
    SceneNode* FindNode(const std::vector<SceneNode*>& roots, const std::string& path) const;
    // Filled by ApplyComponentFields in file order, a node's own components before those of its
    // children, and emptied by ResolveRefs.
    std::vector<PendingRefs> pending;
    // Set only while ResolveRefs runs; Resolve dereferences it, so references cannot be looked up
    // in the value pass.
    const std::vector<SceneNode*>* roots = nullptr;
    // Templates defined by this file so far (found before the scene's own).
    std::map<std::string, std::shared_ptr<const NodeTemplate>, std::less<>> templates;

private:
    void ApplyComponent(SceneNode& node, const json& j, const std::string& path, size_t index);
    void ApplyComponentFields(SceneNode& node, const json& j, const std::string& path,
                              std::string where);

    std::string _label;
    Scene& _scene;
    std::vector<std::string> _errors;
};

// Nesting is bounded before parsing (see CheckText), so the dump's recursion is too.
std::string Describe(const json& j) {
    // The replace handler swaps invalid UTF-8 for a substitute character; the default handler
    // would throw while an error message is being built.
    std::string s = j.dump(-1, ' ', false, json::error_handler_t::replace);
    // Cuts long values to 37 bytes plus three dots, so a large object or list put in the wrong
    // place cannot flood the message.
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

// A number that fits a float without becoming infinite.
bool IsFloat(const json& j) {
    if (!j.is_number()) return false;
    // Read as a double first, because the range has to be judged before narrowing: 1e39 is a
    // finite double but lies above the largest float, about 3.4e38, and is refused.
    double d = j.get<double>();
    return std::isfinite(d) && std::fabs(d) <= double(std::numeric_limits<float>::max());
}

// True for whole numbers that fit 32 bits. A number written with a fraction, such as 5.0, is
// stored as floating point and is refused.
bool IsInt(const json& j) {
    // Unsigned values are tested first because the library also counts them as integers, and one
    // above the int64 range would turn negative if read as int64_t below. 3000000000 is refused
    // here.
    if (j.is_number_unsigned()) return j.get<uint64_t>() <= uint64_t(INT32_MAX);
    if (j.is_number_integer()) {
        int64_t v = j.get<int64_t>();
        return v >= INT32_MIN && v <= INT32_MAX;
    }
    return false;
}

// Accepts a list of minCount to maxCount numbers. On false, `out` may hold the items read before
// the bad one, so callers use it only after true.
bool ReadFloats(const json& j, size_t minCount, size_t maxCount, std::vector<float>& out) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) return false;
    out.clear();
    for (auto& e : j) {
        if (!IsFloat(e)) return false;
        out.push_back(e.get<float>());
    }
    return true;
}

// Line and column (1-based) of byte `offset` in `text`.
std::string Place(const std::string& text, size_t offset) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// Checks what the JSON parser and everything after it would otherwise meet
// unprepared: nesting deeper than the limit (parsing, copying and printing a
// document recurse per level) and numbers beyond a double's range (the parser
// throws its own kind of error for them). Strings are skipped; the parser
// judges the rest of the syntax. Returns the error text, empty when fine.
std::string CheckText(const std::string& text) {
    // Counts open brackets of both kinds without matching them to each other; a wrong pairing is
    // left to the parser.
    int depth = 0;
    size_t i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '"') {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string. Brackets and digits inside strings are thereby never counted. An
            // unterminated string runs to the end of the text and ends the outer loop.
            for (++i; i < n && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
            continue;
        }
        if (c == '[' || c == '{') {
            // Exactly MaxDepth open levels pass; the bracket that opens one more is the place
            // reported.
            if (++depth > SceneLoader::MaxDepth)
                return Place(text, i) + ": nested deeper than " +
                       std::to_string(SceneLoader::MaxDepth) + " levels";
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // Takes the whole run of characters that can occur in a number, without checking their
            // order. The run is at least one character long, so the `continue` statements below
            // always make progress.
            size_t start = i, exponentDigits = 0;
            bool inExponent = false;
            while (i < n && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-' ||
                             text[i] == '+' || text[i] == '.' || text[i] == 'e' || text[i] == 'E')) {
                if (text[i] == 'e' || text[i] == 'E') inExponent = true;
                if (inExponent && std::isdigit(static_cast<unsigned char>(text[i])))
                    ++exponentDigits;
                ++i;
            }
            // Under 200 characters with an exponent of two digits at most, a number stays
            // below 1e300: only longer ones (rare in a scene) are worth converting to see.
            if (i - start < 200 && exponentDigits <= 2) continue;
            // For example 1e400 is short but has three exponent digits, so it gets here, converts
            // to infinity and is reported, while 1e10 was skipped above without a conversion.
            std::string token = text.substr(start, i - start);
            char* end = nullptr;
            double v = std::strtod(token.c_str(), &end);
            // A run that strtod does not consume to its end, such as 1-2, is malformed rather than
            // too large and is left for the parser to report. A tiny number such as 1e-400
            // converts to a finite value and passes.
            if (end == token.c_str() + token.size() && !std::isfinite(v))
                return Place(text, start) + ": the number " +
                       (token.size() > 40 ? token.substr(0, 37) + "..." : token) +
                       " is out of range";
            continue;
        }
        ++i;
    }
    return {};
}

// Accepts "#RRGGBB" and "#RRGGBBAA" in either letter case. `c` is written only once all digits
// have passed. "#FF8000" gives the bytes 255, 128, 0 and the preset alpha 255, so the color is (1,
// 0.502, 0, 1).
bool ParseHexColor(const std::string& s, Color& c) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    // Pair i sits at characters 1+2i and 2+2i. Seven characters give three rounds and leave v[3]
    // at 255; nine give a fourth round that overwrites it.
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        unsigned byte = 0;
        for (size_t k = 1 + i * 2; k < 3 + i * 2; ++k) {
            char ch = s[k];
            int d = ch >= '0' && ch <= '9'   ? ch - '0'
                    : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                             : -1;
            if (d < 0) return false;
            byte = byte * 16 + static_cast<unsigned>(d);
        }
        v[i] = byte;
    }
    c = Color{v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
}

// Sets the declared fields of one object from a JSON object of field values.
class FieldApplier final : public FieldVisitor {
public:
    // Keeps references to the context and the JSON, so both must outlive the applier.
    FieldApplier(LoadContext& ctx, const json& fields, std::string where, Phase phase)
        : _ctx(ctx), _fields(fields), _where(std::move(where)), _phase(phase) {}

    // Reports the fields the file sets that the object does not declare.
    void ReportUnknown() {
        // _used is filled by Find as Reflect asks for its fields, so this has to run after
        // Reflect. It belongs to the value pass, in which reference fields mark their names too.
        for (auto& [key, value] : _fields.items())
            if (!_used.count(key)) _ctx.Error(_where, "unknown field '" + key + "'");
    }

    void Field(const char* name, bool& v) override {
        // Both arms of the conditional must have the same type; the cast to void makes the
        // assignment match Bad. The same form is used in the overloads below.
        if (auto* j = Take(name))
            j->is_boolean() ? void(v = j->get<bool>()) : Bad(name, "true or false", *j);
    }
    void Field(const char* name, int& v) override {
        if (auto* j = Take(name))
            IsInt(*j) ? void(v = j->get<int>()) : Bad(name, "a 32-bit integer", *j);
    }
    void Field(const char* name, int& v, int min, int max) override {
        auto* j = Take(name);
        if (!j) return;
        // Both ends of the range are allowed. IsInt comes first because get<int> would throw on a
        // text and cut down a number that does not fit.
        if (IsInt(*j) && j->get<int>() >= min && j->get<int>() <= max)
            v = j->get<int>();
        else
            Bad(name, "an integer from " + std::to_string(min) + " to " + std::to_string(max), *j);
    }
    void Field(const char* name, float& v) override {
        if (auto* j = Take(name))
            IsFloat(*j) ? void(v = j->get<float>()) : Bad(name, "a number", *j);
    }
    void Field(const char* name, std::string& v) override {
        if (auto* j = Take(name))
            j->is_string() ? void(v = j->get<std::string>()) : Bad(name, "a text", *j);
    }
    void Field(const char* name, Vec2& v) override {
        std::vector<float> f;
        if (auto* j = Take(name))
            ReadFloats(*j, 2, 2, f) && Coordinates(f) ? void(v = Vec2{f[0], f[1]})
                                                      : Bad(name, "[x, y]" + InRange(), *j);
    }
    void Field(const char* name, Vec3& v) override {
        std::vector<float> f;
        if (auto* j = Take(name))
            ReadFloats(*j, 3, 3, f) && Coordinates(f) ? void(v = Vec3{f[0], f[1], f[2]})
                                                      : Bad(name, "[x, y, z]" + InRange(), *j);
    }
    void Field(const char* name, float& v, FieldRange m) override {
        auto* j = Take(name);
        if (!j) return;
        if (IsFloat(*j) && Measures({j->get<float>()}, m))
            v = j->get<float>();
        else
            Bad(name, "a number " + InRange(m), *j);
    }
    void Field(const char* name, Vec2& v, FieldRange m) override {
        std::vector<float> f;
        if (auto* j = Take(name))
            ReadFloats(*j, 2, 2, f) && Measures(f, m) ? void(v = Vec2{f[0], f[1]})
                                                      : Bad(name, "[x, y], each " + InRange(m), *j);
    }
    void Field(const char* name, Vec3& v, FieldRange m) override {
        std::vector<float> f;
        if (auto* j = Take(name))
            ReadFloats(*j, 3, 3, f) && Measures(f, m)
                ? void(v = Vec3{f[0], f[1], f[2]})
                : Bad(name, "[x, y, z], each " + InRange(m), *j);
    }
    void Field(const char* name, Vec3Int& v) override {
        auto* j = Take(name);
        if (!j) return;
        if (j->is_array() && j->size() == 3 && IsInt((*j)[0]) && IsInt((*j)[1]) && IsInt((*j)[2]))
            v = Vec3Int{(*j)[0].get<int>(), (*j)[1].get<int>(), (*j)[2].get<int>()};
        else
            Bad(name, "[x, y, z] integers", *j);
    }
    void Field(const char* name, Quat& v) override {
        std::vector<float> f;
        auto* j = Take(name);
        if (!j) return;
        if (!ReadFloats(*j, 3, 4, f))
            return Bad(name, "Euler angles [x, y, z] or a quaternion [x, y, z, w]", *j);
        // The count decides the meaning: three numbers are Euler angles handed to Quat::Euler,
        // four are the quaternion's x, y, z and w, taken as written.
        v = f.size() == 3 ? Quat::Euler({f[0], f[1], f[2]}) : Quat{f[0], f[1], f[2], f[3]};
    }
    void Field(const char* name, Color& v) override {
        std::vector<float> f;
        auto* j = Take(name);
        if (!j) return;
        // A text that is no hex color falls through to ReadFloats, which refuses it because it is
        // no list, so both notations share one error message.
        if (j->is_string() && ParseHexColor(j->get<std::string>(), v)) return;
        if (!ReadFloats(*j, 3, 4, f)) return Bad(name, "[r, g, b, a] or \"#RRGGBB[AA]\"", *j);
        // Three numbers mean an opaque color. The numbers only have to fit a float; they are not
        // held to the range 0 to 1.
        v = Color{f[0], f[1], f[2], f.size() == 4 ? f[3] : 1.0f};
    }
    void Field(const char* name, std::vector<float>& v) override { List(name, v, "numbers"); }
    void Field(const char* name, std::vector<int>& v) override { List(name, v, "integers"); }
    void Field(const char* name, std::vector<std::string>& v) override { List(name, v, "texts"); }
    void Field(const char* name, std::vector<Vec3>& v) override {
        auto* j = Take(name);
        if (!j) return;
        if (!j->is_array()) return Bad(name, "a list of [x, y, z]", *j);
        // Clears what the component's constructor put there, so the file's list replaces the
        // defaults and does not add to them. A bad item can leave the list half filled, but the
        // recorded error then keeps the whole tree from being used.
        v.clear();
        std::vector<float> f;
        for (auto& e : *j) {
            if (!ReadFloats(e, 3, 3, f) || !Coordinates(f))
                return Bad(name, "a list of [x, y, z]" + InRange(), *j);
            v.push_back(Vec3{f[0], f[1], f[2]});
        }
    }
    void Field(const char* name, TemplateRef& v) override {
        auto* j = Take(name);
        if (!j) return;
        // An explicit null clears the reference, whereas a missing key keeps the value the
        // component already had.
        if (j->is_null()) {
            v = TemplateRef{};
            return;
        }
        if (!j->is_string()) return Bad(name, "a template name", *j);
        std::string tname = j->get<std::string>();
        // Templates of the file being loaded reach the scene only after the whole load has
        // succeeded, so they have to be looked up here first. One of them also wins over a scene
        // template of the same name.
        auto local = _ctx.templates.find(tname);
        auto t =
            local != _ctx.templates.end() ? local->second : _ctx.GetScene().FindTemplate(tname);
        if (!t) return _ctx.Error(_where + "." + name, "no template named '" + tname + "'");
        v = TemplateRef{tname, t};
    }
    void RefField(const char* name, RefSlot& slot) override {
        // In the value pass this only marks the name as known and returns null; the work below
        // happens in the reference pass.
        auto* j = TakeRef(name);
        if (!j) return;
        std::string where = _where + "." + name;
        Object* target = nullptr;
        // A JSON null resolves to true with a null target, so the slot is set to null. A failed
        // lookup returns false, has already recorded its error and leaves the slot alone.
        if (Resolve(
                *j, where, [&](const Object* o) { return slot.Accepts(o); }, target))
            slot.Set(target);
    }
    void RefListField(const char* name, RefListSlot& slot) override {
        if (_phase == Phase::Values) {
            // The list takes its length now, so that records and copies see it.
            if (auto* j = Find(name)) {
                if (j->is_array())
                    slot.Resize(j->size());
                else
                    Bad(name, "a list of references", *j);
            }
            return;
        }
        auto* j = Find(name);
        // A value that is no list was reported in the value pass, so it is passed over silently
        // here.
        if (!j || !j->is_array()) return;
        // Bounded by the slot's size as well as the JSON's, so a slot that did not take the
        // requested length is not indexed past its end.
        for (size_t i = 0; i < j->size() && i < slot.Size(); ++i) {
            std::string where = _where + "." + name + "[" + std::to_string(i) + "]";
            Object* target = nullptr;
            if (Resolve((*j)[i], where, [&](const Object* o) { return slot.Accepts(o); }, target))
                slot.Set(i, target);
        }
    }
    // Unlike plain fields, records are walked in both passes, because one record can hold values
    // and references side by side.
    void RecordListField(const char* name, RecordListSlot& slot) override {
        auto* j = Find(name);
        if (!j) return;
        if (!j->is_array()) return Bad(name, "a list of records", *j);
        // Sized in the value pass only; the reference pass visits the same elements again and adds
        // the references to the values already there.
        if (_phase == Phase::Values) slot.Resize(j->size());
        for (size_t i = 0; i < j->size() && i < slot.Size(); ++i) {
            std::string where = _where + "." + name + "[" + std::to_string(i) + "]";
            if (!(*j)[i].is_object()) {
                if (_phase == Phase::Values)
                    _ctx.Error(where, "expected a record {...}, found " + Describe((*j)[i]));
                continue;
            }
            // Each record gets its own applier, so its known and unknown names are tracked apart
            // from the owner's. An error in the third record's "count" field is placed at
            // "steps[2].count" when the list is called "steps".
            FieldApplier inner(_ctx, (*j)[i], where, _phase);
            slot.VisitElement(i, inner);
            if (_phase == Phase::Values) inner.ReportUnknown();
        }
    }
    // A text must match a name exactly and is stored as that name's index: with the names "Off"
    // and "On", "On" becomes 1. An integer is stored as given, without a look at the names.
    void EnumField(const char* name, int& value, const std::vector<std::string>& names) override {
        auto* j = Take(name);
        if (!j) return;
        if (IsInt(*j)) {
            value = j->get<int>();
            return;
        }
        if (j->is_string()) {
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == j->get<std::string>()) {
                    value = static_cast<int>(i);
                    return;
                }
        }
        // With no names to offer, the message asks for an integer instead of an empty choice.
        std::string known;
        for (auto& n : names) known += (known.empty() ? "" : ", ") + n;
        Bad(name, known.empty() ? "an integer" : "one of " + known, *j);
    }

private:
    // Finds what a reference names: null, "/path", or {"node": "/path", "type": "Name"}.
    bool Resolve(const json& j, const std::string& where,
                 const std::function<bool(const Object*)>& accepts, Object*& target);

    // A value field's JSON in the value phase; null otherwise.
    const json* Take(const char* name) {
        if (_phase != Phase::Values) return nullptr;
        return Find(name);
    }
    // A reference field's JSON in the reference phase; null otherwise.
    const json* TakeRef(const char* name) {
        if (_phase == Phase::Values) {
            // Called only to put the name into _used; otherwise ReportUnknown would call every
            // reference field in the file unknown.
            Find(name);
            return nullptr;
        }
        return Find(name);
    }
    // Every field method gets its JSON through here. Null means the file does not set the field,
    // and the field then keeps its present value, so a component's own defaults hold for whatever
    // is left out.
    const json* Find(const char* name) {
        auto it = _fields.find(name);
        if (it == _fields.end()) return nullptr;
        // Marked as used even if the value turns out to be wrong, so a field with a bad value is
        // not reported as unknown too.
        _used.insert(name);
        return &*it;
    }
    // Positions and vectors: a value past MaxCoordinate (3e38, say) is no place in a scene.
    static bool Coordinates(const std::vector<float>& f) {
        for (float x : f)
            if (std::fabs(x) > MaxCoordinate) return false;
        return true;
    }
    // Positive refuses 0 and the other range allows it; both stop at MaxCoordinate. The negated
    // comparisons also refuse a NaN, for which x > 0 and x >= 0 are both false.
    static bool Measures(const std::vector<float>& f, FieldRange m) {
        for (float x : f)
            if (x > MaxCoordinate || (m == FieldRange::Positive ? !(x > 0) : !(x >= 0)))
                return false;
        return true;
    }
    // The limit is spelled out in these texts but tested through MaxCoordinate, so the two have to
    // be changed together.
    static std::string InRange() { return " within -1000000 and 1000000"; }
    static std::string InRange(FieldRange m) {
        return m == FieldRange::Positive ? "above 0 and at most 1000000" : "from 0 to 1000000";
    }
    void Bad(const char* name, const std::string& expected, const json& found) {
        _ctx.Error(_where + "." + name, "expected " + expected + ", found " + Describe(found));
    }
    template <class V>
    void List(const char* name, std::vector<V>& v, const char* what) {
        // Builds the list aside and moves it into `v` only when every item has passed, so on an
        // error `v` keeps its old contents.
        auto* j = Take(name);
        if (!j) return;
        // The throws are local jumps to the single Bad call below; their texts are dropped, and
        // the message shows the whole list.
        try {
            if (!j->is_array()) throw std::invalid_argument("not a list");
            std::vector<V> out;
            for (auto& e : *j) {
                if constexpr (std::is_same_v<V, int>) {
                    if (!IsInt(e)) throw std::invalid_argument("item");
                } else if constexpr (std::is_same_v<V, float>) {
                    if (!IsFloat(e)) throw std::invalid_argument("item");
                } else if (!e.is_string()) {
                    throw std::invalid_argument("item");
                }
                out.push_back(e.get<V>());
            }
            v = std::move(out);
        } catch (const std::exception&) {
            Bad(name, std::string("a list of ") + what, *j);
        }
    }

    LoadContext& _ctx;
    const json& _fields;
    std::string _where;
    Phase _phase;
    std::set<std::string> _used;
};

// Returns true with the object in `target`, or with null for a JSON null; returns false after
// recording an error. `accepts` is the field's own type test, so the same path can give a node to
// one field and a component to another.
bool FieldApplier::Resolve(const json& j, const std::string& where,
                           const std::function<bool(const Object*)>& accepts, Object*& target) {
    target = nullptr;
    if (j.is_null()) return true;
    std::string path, type;
    if (j.is_string()) {
        path = j.get<std::string>();
    } else if (j.is_object() && j.contains("node") && j["node"].is_string()) {
        path = j["node"].get<std::string>();
        // The type is optional; without it the field's own type decides what is picked on the
        // node.
        if (j.contains("type")) {
            if (!j["type"].is_string()) {
                _ctx.Error(where, "expected a component type name in \"type\", found " +
                                      Describe(j["type"]));
                return false;
            }
            type = j["type"].get<std::string>();
        }
    } else {
        _ctx.Error(
            where,
            "expected a node path \"/Root/Child\" or {\"node\": path, \"type\": name}, found " +
                Describe(j));
        return false;
    }
    SceneNode* node = _ctx.FindNode(*_ctx.roots, path);
    if (!node) {
        _ctx.Error(where, "no node at '" + path + "'");
        return false;
    }
    // Without a type the node itself is tried first, then its Transform, then its components. With
    // a type both are skipped and only the component list is searched.
    if (type.empty()) {
        if (accepts(node)) {
            target = node;
            return true;
        }
        if (accepts(&node->GetTransform())) {
            target = &node->GetTransform();
            return true;
        }
    }
    // The first match in component order wins. A given type is compared with the exact type name,
    // so the name of a base class does not find a derived component.
    for (auto& c : node->Components())
        if ((type.empty() || type == c->TypeName()) && accepts(c.get())) {
            target = c.get();
            return true;
        }
    _ctx.Error(where,
               "'" + path + "' has no " + (type.empty() ? "component of the field's type" : type));
    return false;
}

// Looks among the trees being loaded first and then in the live scene, so a new node hides a live
// one with the same path. "/Door/Hinge/Pin" is split into the root name "Door" and the rest
// "Hinge/Pin", which Transform::Find follows.
SceneNode* LoadContext::FindNode(const std::vector<SceneNode*>& roots,
                                 const std::string& path) const {
    // Paths are absolute only; one without the leading slash finds nothing and is reported by
    // Resolve.
    if (path.empty() || path[0] != '/') return nullptr;
    std::string rest = path.substr(1);
    size_t slash = rest.find('/');
    std::string top = rest.substr(0, slash);
    for (SceneNode* r : roots) {
        if (r->name != top) continue;
        if (slash == std::string::npos) return r;
        // When the rest of the path is not found, the loop goes on, since several roots may share
        // a name and a later one may hold the child.
        if (Transform* t = r->GetTransform().Find(rest.substr(slash + 1))) return &t->Node();
    }
    // Nodes already in the scene may be named too.
    if (SceneNode* n = const_cast<Scene&>(_scene).FindPath(path)) return n;
    return nullptr;
}

void LoadContext::ApplyComponent(SceneNode& node, const json& j, const std::string& path,
                                 size_t index) {
    // Uses the index because the type is not known yet; ApplyComponentFields switches to the type
    // name once it has read it.
    std::string where = path + ": component " + std::to_string(index);
    // A component's own code (its constructor, Reflect) must not end the load
    // with an exception of its own: it becomes an error at this place.
    try {
        // `where` is passed by value: the callee changes its own copy, so an exception caught here
        // is placed at the component's index.
        ApplyComponentFields(node, j, path, where);
    } catch (const std::exception& e) {
        Error(where, e.what());
    }
}

void LoadContext::ApplyComponentFields(SceneNode& node, const json& j, const std::string& path,
                                       std::string where) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        Error(where, "expected {\"type\": name, \"fields\": {...}}");
        return;
    }
    std::string type = j["type"].get<std::string>();
    where = path + ": " + type;
    auto component = ComponentRegistry::Create(type);
    if (!component) {
        Error(where, "unknown component type '" + type + "'");
        return;
    }
    for (auto& [key, value] : j.items())
        if (key != "type" && key != "fields" && key != "enabled")
            Error(where, "unknown key '" + key + "'");
    if (j.contains("enabled")) {
        if (j["enabled"].is_boolean())
            component->SetEnabled(j["enabled"].get<bool>());
        else
            Error(where + ".enabled", "expected true or false, found " + Describe(j["enabled"]));
    }
    // Static because `pending` keeps a pointer to it until ResolveRefs; a local object would be
    // gone by then.
    static const json empty = json::object();
    const json* fields = &empty;
    if (j.contains("fields")) {
        if (j["fields"].is_object())
            fields = &j["fields"];
        else
            Error(where, "expected \"fields\" to be an object, found " + Describe(j["fields"]));
    }
    // Reflect has to come before ReportUnknown, which compares the JSON with the names Reflect
    // asked for.
    FieldApplier values(*this, *fields, where, Phase::Values);
    component->Reflect(values);
    values.ReportUnknown();
    // CheckAssets runs after the file's values are in place but before references are resolved, so
    // a component must not count on its reference fields there.
    std::vector<std::pair<std::string, std::string>> problems;
    component->CheckAssets(problems);
    for (auto& [field, what] : problems) Error(where + "." + field, what);
    // The raw pointer is taken before ownership moves to the node. If Reflect or CheckAssets
    // throws, this point is not reached, and the component is freed without an entry in `pending`
    // that would point at it.
    Component* raw = component.get();
    node.AttachComponent(std::move(component));
    pending.push_back(PendingRefs{raw, fields, where});
}

// Builds one node and, by recursion, everything below it, outside the scene, so nothing wakes yet.
// Null is returned only for too deep a nesting or a value that is no object; after other errors
// the node is still built, so that problems further down are found in the same load.
std::unique_ptr<SceneNode> LoadContext::BuildNode(const json& j, const std::string& parentPath,
                                                  int depth) {
    if (depth > SceneLoader::MaxDepth) {
        Error(parentPath,
              "nodes nested deeper than " + std::to_string(SceneLoader::MaxDepth) + " levels");
        return nullptr;
    }
    if (!j.is_object()) {
        // A root has an empty parent path, so "/" is shown instead.
        Error(parentPath.empty() ? "/" : parentPath,
              "expected a node object, found " + Describe(j));
        return nullptr;
    }
    std::string name =
        j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    // With an empty name the path ends in "/", which still tells the reader under which parent the
    // nameless node sits.
    std::string path = parentPath + "/" + name;
    if (name.empty()) Error(path, "a node needs a \"name\" text");
    auto node = std::make_unique<SceneNode>(name);
    static const std::set<std::string> keys = {"name",   "tag",        "layer",
                                               "active", "position",   "rotation",
                                               "scale",  "components", "children"};
    for (auto& [key, value] : j.items())
        if (!keys.count(key)) Error(path, "unknown key '" + key + "'");

    // The node's own keys go through the same reader as component fields.
    std::string tag = "Untagged", layer = "Default";
    // These locals hold the defaults: the reader leaves a variable untouched when its key is
    // absent, so a node without "scale" gets 1, 1, 1.
    bool active = true;
    Vec3 position, scale{1, 1, 1};
    Quat rotation = Quat::Identity();
    // Copies just the keys the reader handles. The copy may die with this call because a node has
    // no reference fields and nothing about it goes into `pending`. Unknown keys were reported
    // above, so ReportUnknown is not needed.
    json own = json::object();
    for (const char* k : {"tag", "layer", "active", "position", "rotation", "scale"})
        if (j.contains(k)) own[k] = j[k];
    // Refers to the locals above, so reading the fields writes straight into them. Scale is
    // declared Positive, which refuses a list such as [1, 0, 1].
    struct Own {
        std::string& tag;
        std::string& layer;
        bool& active;
        Vec3& position;
        Quat& rotation;
        Vec3& scale;
        void Reflect(FieldVisitor& v) {
            v.Field("tag", tag);
            v.Field("layer", layer);
            v.Field("active", active);
            v.Field("position", position);
            v.Field("rotation", rotation);
            v.Field("scale", scale, FieldRange::Positive);
        }
    } ownFields{tag, layer, active, position, rotation, scale};
    FieldApplier reader(*this, own, path, Phase::Values);
    ownFields.Reflect(reader);

    node->tag = tag;
    // Layer names set by the same scene file are already known here, because LoadDocument handles
    // "layers" before it builds any node.
    int layerIndex = Layers::NameToLayer(layer);
    if (layerIndex < 0)
        Error(path + ".layer", "no layer named '" + layer + "'");
    else
        node->layer = layerIndex;
    node->GetTransform().SetLocalPosition(position);
    node->GetTransform().SetLocalRotation(rotation);
    node->GetTransform().SetLocalScale(scale);
    if (!active) node->SetActive(false);

    if (j.contains("components")) {
        if (!j["components"].is_array())
            Error(path, "expected \"components\" to be a list");
        else
            for (size_t i = 0; i < j["components"].size(); ++i)
                ApplyComponent(*node, j["components"][i], path, i);
    }
    // A child that could not be built is left out and its siblings are still read; the error it
    // recorded fails the load in the end.
    if (j.contains("children")) {
        if (!j["children"].is_array())
            Error(path, "expected \"children\" to be a list");
        else
            for (auto& c : j["children"])
                if (auto child = BuildNode(c, path, depth + 1)) node->AdoptChild(std::move(child));
    }
    return node;
}

// Second pass over each component that was attached. Both the JSON the fields came from and the
// trees of `rootList` must still be alive. An exception thrown by a Reflect here is not tied to a
// component as in ApplyComponent; it goes up to the catch in Load, LoadText or LoadTemplate.
void LoadContext::ResolveRefs(const std::vector<SceneNode*>& rootList) {
    roots = &rootList;
    for (auto& p : pending) {
        FieldApplier refs(*this, *p.fields, p.where, Phase::References);
        p.component->Reflect(refs);
    }
    pending.clear();
    roots = nullptr;
}

// The text parsed, or what is wrong with it (for the "/" of the file). Touches nothing shared:
// a scene read ahead is parsed on another thread.
json ParseText(const std::string& text, std::string& problem) {
    problem = CheckText(text);
    // The null document stands for failure only together with `problem`, since the text "null"
    // parses to the same value; callers test `problem`.
    if (!problem.empty()) return json();
    try {
        return json::parse(text);
    } catch (const std::exception& e) {
        problem = std::string("not valid JSON: ") + e.what();
        return json();
    }
}

json ParseFile(const std::string& text, LoadContext& ctx) {
    std::string problem;
    json doc = ParseText(text, problem);
    if (!problem.empty()) ctx.Error("/", problem);
    return doc;
}

// Logs every error and, if the caller wants them, replaces the contents of its list with them.
void Report(const LoadContext& ctx, std::vector<std::string>* errors) {
    for (auto& e : ctx.Errors()) Log::Error(e);
    if (errors) *errors = ctx.Errors();
}

bool ReadText(const std::filesystem::path& file, size_t cap, std::string& text, std::string& why) {
    return Assets::Read(file, cap, text, &why);
}

// The template file `name` names, when it lies in `baseDir` or below it: a
// relative path without "..", and no link inside leading out of the folder.
std::optional<std::filesystem::path> ConfinedTemplatePath(const std::filesystem::path& baseDir,
                                                          const std::string& name,
                                                          std::string& why) {
    namespace fs = std::filesystem;
    fs::path rel(name);
    // The root name and root directory are tested separately because on Windows "C:a.json" and
    // "\a.json" each have one of them without being absolute.
    if (name.empty() || rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) {
        why = "must be a path relative to the scene's folder";
        return std::nullopt;
    }
    // Compares whole path parts, so a file called "a..b.json" is allowed while "sub/../a.json" is
    // not.
    for (auto& part : rel)
        if (part == "..") {
            why = "must not leave the scene's folder (\"..\")";
            return std::nullopt;
        }
    std::error_code ec;
    // An empty folder is what parent_path gives for a bare file name such as "level.json", and it
    // means the working directory. Links are resolved in the base too, so that both sides compare
    // in the same form.
    fs::path base = fs::weakly_canonical(baseDir.empty() ? fs::path(".") : baseDir, ec);
    if (ec) {
        why = "the scene's folder cannot be resolved: " + ec.message();
        return std::nullopt;
    }
    // The weak form accepts a path whose last parts do not exist; a missing file is then reported
    // by the read that follows.
    fs::path full = fs::weakly_canonical(base / rel, ec);
    if (ec) {
        why = ec.message();
        return std::nullopt;
    }
    // Compares part by part, not as text: with the base /game/scenes, the path
    // /game/scenes2/a.json differs at the second part and is refused, though its text begins with
    // the base. The path lies inside when the base is used up first.
    auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    if (b != base.end()) {
        why = "leads outside the scene's folder";
        return std::nullopt;
    }
    return full;
}

// Builds a template from one node tree and resolves its references at once. It can return a
// template although errors were recorded, so callers check ctx.Ok() as well as the pointer.
std::shared_ptr<NodeTemplate> BuildTemplate(const json& j, LoadContext& ctx) {
    auto root = ctx.BuildNode(j, "");
    if (!root) return nullptr;
    std::vector<SceneNode*> roots{root.get()};
    // Has to run before the tree is handed over, while `root` still owns it and `j` is still there
    // for the pending fields.
    ctx.ResolveRefs(roots);
    std::string name = root->name;
    return std::make_shared<NodeTemplate>(name, std::move(root));
}

}  // namespace

namespace SceneLoader {

namespace {

// A scene file read and parsed (on the main thread, or ahead of time on another).
struct ReadScene {
    // There are three outcomes: false here with `why` set, true with `problem` set and a null
    // document, or true with an empty `problem` and the parsed document.
    bool read = false;
    std::string why;      // when it could not be read
    std::string problem;  // when it is no valid scene text
    json doc;
};

// Takes no scene and no LoadContext and logs nothing, so it can run on another thread; Load turns
// the outcome into errors.
ReadScene ReadAndParse(const std::filesystem::path& file) {
    ReadScene r;
    std::string text;
    r.read = ReadText(file, FileRead::SceneCap, text, r.why);
    if (r.read) r.doc = ParseText(text, r.problem);
    return r;
}

// The scene file read ahead (Prefetch), until a Load of that file takes it.
struct AheadRead {
    // Guards both members below, which Prefetch writes and Load reads.
    std::mutex mutex;
    std::string file;
    // Valid from the Prefetch that starts the read until a Load takes the result; this is also the
    // sign that a read ahead is under way or waiting.
    std::future<ReadScene> result;
};
AheadRead& Ahead() {
    // Built on first use. The destructor of a future from std::async waits for its task, so a read
    // still running when the program ends is waited for.
    static AheadRead ahead;
    return ahead;
}

// Works in the order layers, templates, nodes, references, because each step looks up what the
// earlier ones defined. Templates and trees are kept aside and go to the scene only if no error
// was recorded by then. Layer names are set as they are read, since BuildNode needs them.
bool LoadDocument(LoadContext& ctx, json doc, const std::filesystem::path& baseDir, Scene& scene,
                  std::vector<std::string>* errors) {
    // Ok() is asked first so that a text that failed to parse, and so gave a null document, is not
    // reported a second time as no object.
    if (ctx.Ok() && !doc.is_object()) ctx.Error("/", "expected an object with \"nodes\"");
    if (!ctx.Ok()) {
        Report(ctx, errors);
        return false;
    }
    for (auto& [key, value] : doc.items())
        if (key != "layers" && key != "templates" && key != "nodes")
            ctx.Error("/", "unknown key '" + key + "'");

    if (doc.contains("layers")) {
        if (!doc["layers"].is_object())
            ctx.Error("/layers", "expected {\"index\": \"name\"}");
        else
            for (auto& [key, value] : doc["layers"].items()) {
                // Stays at -1 when the key is no number or overflows an int, so those cases end in
                // the same error as an index out of range.
                int index = -1;
                try {
                    index = std::stoi(key);
                } catch (const std::exception&) {
                }
                // Index 0 cannot be renamed. The tests run left to right: SetName is reached only
                // with a valid index and a text, and its own refusal also leads to the error.
                if (index < 1 || index >= Layers::Count || !value.is_string() ||
                    !Layers::SetName(index, value.get<std::string>()))
                    ctx.Error(
                        "/layers." + key,
                        "expected a layer index 1-31 and an unused name, found " + Describe(value));
            }
    }

    // Kept in file order until the load has succeeded, then added to the scene.
    std::vector<std::shared_ptr<NodeTemplate>> templates;
    if (doc.contains("templates")) {
        for (auto& t : doc["templates"]) {
            // A node tree written into the scene itself: a scene that carries its own
            // templates plays from any folder.
            if (t.is_object()) {
                // A context of its own keeps the template's pending references and roots apart
                // from the scene's nodes; its errors are then copied into the main context, which
                // fails the whole load.
                LoadContext tctx(ctx.Label() + ": /templates", scene);
                // A template can therefore use those listed above it in the file, but not those
                // below it.
                tctx.templates = ctx.templates;
                auto built = BuildTemplate(t, tctx);
                for (auto& e : tctx.Errors()) ctx.Error("template", e);
                if (built && tctx.Ok()) {
                    // A later template of the same name takes this place, so what is built after
                    // it sees the later one.
                    ctx.templates[built->Name()] = built;
                    templates.push_back(built);
                }
                continue;
            }
            if (!t.is_string()) {
                ctx.Error("/templates",
                          "expected a file name or a node tree, found " + Describe(t));
                continue;
            }
            std::string file = t.get<std::string>();
            std::string body, why;
            auto path = ConfinedTemplatePath(baseDir, file, why);
            // Each step sets `why` when it fails, and the read is not tried for a refused path, so
            // the message carries the reason of the step that failed.
            if (!path || !ReadText(*path, FileRead::TemplateCap, body, why)) {
                ctx.Error("/templates", "cannot read template file '" + file + "': " + why);
                continue;
            }
            LoadContext tctx(file, scene);
            tctx.templates = ctx.templates;
            // Must stay alive until BuildTemplate returns, because the pending entries point into
            // it.
            json tj = ParseFile(body, tctx);
            auto built = tctx.Ok() ? BuildTemplate(tj, tctx) : nullptr;
            for (auto& e : tctx.Errors()) ctx.Error("template", e);
            if (built && tctx.Ok()) {
                ctx.templates[built->Name()] = built;
                templates.push_back(built);
            }
        }
    }

    // Owns the trees while they are outside the scene; on an early return they are all freed
    // without having woken.
    std::vector<std::unique_ptr<SceneNode>> trees;
    if (!doc.contains("nodes") || !doc["nodes"].is_array())
        ctx.Error("/", "expected \"nodes\" to be a list");
    else
        for (auto& n : doc["nodes"])
            if (auto tree = ctx.BuildNode(n, "")) trees.push_back(std::move(tree));
    std::vector<SceneNode*> roots;
    for (auto& t : trees) roots.push_back(t.get());
    // Called once over all roots, so a component in the first tree can refer to a node in the
    // last.
    ctx.ResolveRefs(roots);

    if (!ctx.Ok()) {
        Report(ctx, errors);
        return false;
    }
    // Added before the trees, because Adopt wakes components at once and they may ask the scene
    // for a template by name.
    for (auto& t : templates) scene.AddTemplate(t);
    // Every tree is built before the first wakes; wakes run before any start.
    for (auto& t : trees) scene.Adopt(std::move(t));
    // On success the caller's list is emptied, so it does not show errors of an earlier load.
    if (errors) errors->clear();
    return true;
}

}  // namespace

bool LoadText(const std::string& text, const std::string& label,
              const std::filesystem::path& baseDir, Scene& scene,
              std::vector<std::string>* errors) {
    // Declared outside the try block so that the handler can still add to it and report what was
    // collected before the exception.
    LoadContext ctx(label, scene);
    try {
        json doc = ParseFile(text, ctx);
        return LoadDocument(ctx, std::move(doc), baseDir, scene, errors);
    } catch (const std::exception& e) {
        // Whatever escaped the checks above (a library's own error, memory)
        // still ends as this loader's error, naming the file.
        ctx.Error("/", std::string("cannot be loaded: ") + e.what());
        Report(ctx, errors);
        return false;
    }
}

// Starts reading and parsing a scene file in the background and returns at once. While an earlier
// result is still waiting to be taken, the call does nothing.
void Prefetch(const std::filesystem::path& file) {
    AheadRead& ahead = Ahead();
    std::lock_guard<std::mutex> lock(ahead.mutex);
    if (ahead.result.valid()) return;  // one read ahead at a time
    // Load compares this text as it stands, so "a.json" and "./a.json" count as different files,
    // and Load then reads the file itself.
    ahead.file = file.string();
    // The async policy forces a separate thread; the default could put the work off until get().
    // The path is captured by value because the task can outlive the caller's argument.
    ahead.result = std::async(std::launch::async, [file] { return ReadAndParse(file); });
}

bool Load(const std::filesystem::path& file, Scene& scene, std::vector<std::string>* errors) {
    LoadContext ctx(file.string(), scene);
    try {
        std::optional<ReadScene> got;
        {
            AheadRead& ahead = Ahead();
            std::lock_guard<std::mutex> lock(ahead.mutex);
            // get() waits if the read is still running and passes on an exception thrown there,
            // which the catch below reports. It also leaves the future invalid, which allows the
            // next Prefetch.
            if (ahead.result.valid() && ahead.file == file.string()) got = ahead.result.get();
        }
        // Nothing usable was read ahead, so the same steps run here on the calling thread.
        if (!got) got = ReadAndParse(file);
        if (!got->read) {
            std::string e = "scene: " + file.string() + ": cannot read the file: " + got->why;
            Log::Error(e);
            if (errors) *errors = {e};
            return false;
        }
        // LoadDocument sees this error at its first check, reports it and returns false without
        // reading the document.
        if (!got->problem.empty()) ctx.Error("/", got->problem);
        // The file's own folder is the base that template paths are resolved against and must not
        // leave.
        return LoadDocument(ctx, std::move(got->doc), file.parent_path(), scene, errors);
    } catch (const std::exception& e) {
        ctx.Error("/", std::string("cannot be loaded: ") + e.what());
        Report(ctx, errors);
        return false;
    }
}

// Returns the template without adding it to the scene, which serves only for looking up templates
// and nodes that the file names. On success `errors` is left untouched.
std::shared_ptr<NodeTemplate> LoadTemplate(const std::filesystem::path& file, Scene& scene,
                                           std::vector<std::string>* errors) {
    LoadContext ctx(file.string(), scene);
    std::string text, why;
    // A failed read does not return here; the Ok() tests below skip the later steps, so all
    // failures leave through the one Report.
    if (!ReadText(file, FileRead::TemplateCap, text, why))
        ctx.Error("/", "cannot read the file: " + why);
    std::shared_ptr<NodeTemplate> t;
    try {
        // Lives until the end of the try block, which covers the whole of BuildTemplate, whose
        // pending entries point into it.
        json j = ctx.Ok() ? ParseFile(text, ctx) : json();
        t = ctx.Ok() ? BuildTemplate(j, ctx) : nullptr;
    } catch (const std::exception& e) {
        ctx.Error("/", std::string("cannot be loaded: ") + e.what());
    }
    if (!ctx.Ok()) {
        Report(ctx, errors);
        return nullptr;
    }
    return t;
}

}  // namespace SceneLoader
