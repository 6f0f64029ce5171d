// Field-by-field copying through the declared field lists: one pass records
// where the source's fields live, a second writes them into the copy. Each
// record carries the field's type, so a copy whose list differs fails loudly.
#include "engine/scene/field_copy.h"

#include <stdexcept>
#include <typeindex>
#include <vector>

namespace {

// Marks a slot as an enumeration. Both an enum and a plain int reach the visitor as int&, and the
// separate tag keeps one from being matched with the other.
struct EnumTag {};

struct Slot {
    explicit Slot(std::type_index t) : type(t) {}
    std::type_index type;
    // Points into the source object, so the source must stay alive, with its fields in place,
    // until the Writer has run.
    const void* addr = nullptr;  // plain values
    int enumValue = 0;           // enumerations come through a temporary int: kept by value
    Object* ref = nullptr;       // a reference
    std::vector<Object*> refs;   // a list of references
    // One inner slot list per element, in element order; the lists nest further when a record
    // holds records of its own.
    std::vector<std::vector<Slot>> records;  // a list of records
};

// Turns the source's field list into a flat list of slots in declaration order. Names are ignored:
// position and type are all the Writer has to match fields by.
class Recorder final : public FieldVisitor {
public:
    explicit Recorder(std::vector<Slot>& out) : _out(out) {}
    void Field(const char*, bool& v) override { Plain(v); }
    void Field(const char*, int& v) override { Plain(v); }
    void Field(const char*, float& v) override { Plain(v); }
    void Field(const char*, std::string& v) override { Plain(v); }
    void Field(const char*, Vec2& v) override { Plain(v); }
    void Field(const char*, Vec3& v) override { Plain(v); }
    void Field(const char*, Vec3Int& v) override { Plain(v); }
    void Field(const char*, Quat& v) override { Plain(v); }
    void Field(const char*, Color& v) override { Plain(v); }
    void Field(const char*, std::vector<float>& v) override { Plain(v); }
    void Field(const char*, std::vector<int>& v) override { Plain(v); }
    void Field(const char*, std::vector<std::string>& v) override { Plain(v); }
    void Field(const char*, std::vector<Vec3>& v) override { Plain(v); }
    void Field(const char*, TemplateRef& v) override { Plain(v); }
    void EnumField(const char*, int& v, const std::vector<std::string>&) override {
        Slot s(typeid(EnumTag));
        s.enumValue = v;
        _out.push_back(std::move(s));
    }
    void RefField(const char*, RefSlot& slot) override {
        Slot s(typeid(RefSlot));
        // The RefSlot is a temporary made by FieldVisitor::Field, so the target is kept and not
        // the slot. GetRaw gives null for a destroyed target, which makes a dead reference arrive
        // in the copy as an empty one.
        s.ref = slot.GetRaw();
        _out.push_back(std::move(s));
    }
    void RefListField(const char*, RefListSlot& slot) override {
        Slot s(typeid(RefListSlot));
        for (size_t i = 0; i < slot.Size(); ++i) s.refs.push_back(slot.GetRaw(i));
        _out.push_back(std::move(s));
    }
    void RecordListField(const char*, RecordListSlot& slot) override {
        Slot s(typeid(RecordListSlot));
        for (size_t i = 0; i < slot.Size(); ++i) {
            std::vector<Slot> inner;
            // Each element gets a recorder with its own list, so its fields do not mix with those
            // of the outer object.
            Recorder rec(inner);
            slot.VisitElement(i, rec);
            s.records.push_back(std::move(inner));
        }
        _out.push_back(std::move(s));
    }

private:
    template <class V>
    void Plain(V& v) {
        Slot s(typeid(V));
        s.addr = &v;
        _out.push_back(std::move(s));
    }
    std::vector<Slot>& _out;
};

// Replays the recorded slots into the copy's fields, taking one slot for each field the copy
// declares. It holds references to the slots and to the map, and both must outlive it.
class Writer final : public FieldVisitor {
public:
    Writer(const std::vector<Slot>& in, const RefMap& mapRef) : _in(in), _mapRef(mapRef) {}
    void Field(const char*, bool& v) override { Copy(v); }
    void Field(const char*, int& v) override { Copy(v); }
    void Field(const char*, float& v) override { Copy(v); }
    void Field(const char*, std::string& v) override { Copy(v); }
    void Field(const char*, Vec2& v) override { Copy(v); }
    void Field(const char*, Vec3& v) override { Copy(v); }
    void Field(const char*, Vec3Int& v) override { Copy(v); }
    void Field(const char*, Quat& v) override { Copy(v); }
    void Field(const char*, Color& v) override { Copy(v); }
    void Field(const char*, std::vector<float>& v) override { Copy(v); }
    void Field(const char*, std::vector<int>& v) override { Copy(v); }
    void Field(const char*, std::vector<std::string>& v) override { Copy(v); }
    void Field(const char*, std::vector<Vec3>& v) override { Copy(v); }
    void Field(const char*, TemplateRef& v) override { Copy(v); }
    void EnumField(const char*, int& v, const std::vector<std::string>&) override {
        v = Next(typeid(EnumTag)).enumValue;
    }
    void RefField(const char*, RefSlot& slot) override { slot.Set(Map(Next(typeid(RefSlot)).ref)); }
    void RefListField(const char*, RefListSlot& slot) override {
        const Slot& s = Next(typeid(RefListSlot));
        // Sized before the loop because Set writes to an existing index. Three recorded references
        // leave exactly three entries, whatever the copy held before.
        slot.Resize(s.refs.size());
        for (size_t i = 0; i < s.refs.size(); ++i) slot.Set(i, Map(s.refs[i]));
    }
    void RecordListField(const char*, RecordListSlot& slot) override {
        const Slot& s = Next(typeid(RecordListSlot));
        slot.Resize(s.records.size());
        for (size_t i = 0; i < s.records.size(); ++i) {
            // A fresh Writer starts at position 0 of this element's slots, while the outer
            // position stays just past the whole list.
            Writer inner(s.records[i], _mapRef);
            slot.VisitElement(i, inner);
        }
    }

private:
    // Hands out the next slot if its type is the one asked for. With bool and float recorded, a
    // copy that asks for bool and then int gets the first slot and throws at the second; asking
    // for a third field throws because the slots have run out.
    const Slot& Next(std::type_index type) {
        if (_pos >= _in.size() || _in[_pos].type != type)
            throw std::logic_error("field copy: the copy declares other fields than its source");
        return _in[_pos++];
    }
    template <class V>
    void Copy(V& v) {
        // The cast from void is sound because Next has just checked that the slot was recorded for
        // the same V.
        v = *static_cast<const V*>(Next(typeid(V)).addr);
    }
    // Null references pass through the map as well, so a RefMap has to accept null.
    Object* Map(Object* o) const { return _mapRef ? _mapRef(o) : o; }
    const std::vector<Slot>& _in;
    const RefMap& _mapRef;
    size_t _pos = 0;
};

}  // namespace

void CopyDeclaredFields(const ReflectFn& from, const ReflectFn& to, const RefMap& mapRef) {
    std::vector<Slot> slots;
    Recorder recorder(slots);
    // Recording ends before the first write, since the Writer needs the complete slot list. The
    // slots live only for this call, and plain values go straight from source to copy without a
    // stored duplicate.
    from(recorder);
    Writer writer(slots, mapRef);
    to(writer);
}
