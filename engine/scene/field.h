// Field declarations: each component (and each nested record) lists its fields
// once, in Reflect(FieldVisitor&). Scene loading, Instantiate's copy and the
// debug inspector all walk that list.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/math/vec.h"
#include "engine/scene/counted_field.h"
#include "engine/scene/object.h"

class FieldVisitor;
class NodeTemplate;

// A stored template by name; shared, never copied deeply.
struct TemplateRef {
    std::string name;
    std::shared_ptr<const NodeTemplate> value;
    explicit operator bool() const { return value != nullptr; }
};

// Type-erased access to one Ref<T> field.
class RefSlot {
public:
    virtual ~RefSlot() = default;
    virtual Object* GetRaw() const = 0;
    // False when `target` is not of the field's type (the field is left unchanged).
    virtual bool Set(Object* target) = 0;
    virtual const std::type_info& TargetType() const = 0;
    // True when a target object of this dynamic type would be accepted.
    virtual bool Accepts(const Object* target) const = 0;
};

template <class T>
class TypedRefSlot final : public RefSlot {
public:
    explicit TypedRefSlot(Ref<T>& r) : _r(r) {}
    Object* GetRaw() const override { return _r ? static_cast<Object*>(_r.Raw()) : nullptr; }
    bool Set(Object* target) override {
        if (!target) {
            _r.Reset();
            return true;
        }
        T* t = dynamic_cast<T*>(target);
        if (!t) return false;
        _r = Ref<T>(t);
        return true;
    }
    const std::type_info& TargetType() const override { return typeid(T); }
    bool Accepts(const Object* target) const override {
        return dynamic_cast<const T*>(target) != nullptr;
    }

private:
    Ref<T>& _r;
};

// Type-erased access to a std::vector<Ref<T>> field.
class RefListSlot {
public:
    virtual ~RefListSlot() = default;
    virtual size_t Size() const = 0;
    virtual void Resize(size_t n) = 0;
    virtual Object* GetRaw(size_t i) const = 0;
    virtual bool Set(size_t i, Object* target) = 0;
    virtual const std::type_info& TargetType() const = 0;
    virtual bool Accepts(const Object* target) const = 0;
};

template <class T>
class TypedRefListSlot final : public RefListSlot {
public:
    explicit TypedRefListSlot(std::vector<Ref<T>>& v) : _v(v) {}
    size_t Size() const override { return _v.size(); }
    void Resize(size_t n) override { _v.resize(n); }
    Object* GetRaw(size_t i) const override {
        return _v[i] ? static_cast<Object*>(_v[i].Raw()) : nullptr;
    }
    bool Set(size_t i, Object* target) override {
        if (!target) {
            _v[i].Reset();
            return true;
        }
        T* t = dynamic_cast<T*>(target);
        if (!t) return false;
        _v[i] = Ref<T>(t);
        return true;
    }
    const std::type_info& TargetType() const override { return typeid(T); }
    bool Accepts(const Object* target) const override {
        return dynamic_cast<const T*>(target) != nullptr;
    }

private:
    std::vector<Ref<T>>& _v;
};

// Type-erased access to a list of records that declare their own fields.
class RecordListSlot {
public:
    virtual ~RecordListSlot() = default;
    virtual size_t Size() const = 0;
    virtual void Resize(size_t n) = 0;
    virtual void VisitElement(size_t i, FieldVisitor& v) = 0;
};

template <class S>
class TypedRecordListSlot final : public RecordListSlot {
public:
    explicit TypedRecordListSlot(std::vector<S>& v) : _v(v) {}
    size_t Size() const override { return _v.size(); }
    void Resize(size_t n) override { _v.resize(n); }
    void VisitElement(size_t i, FieldVisitor& v) override { _v[i].Reflect(v); }

private:
    std::vector<S>& _v;
};

// What a number measures, so that scene loading can refuse values that make no
// sense: a size, radius, mass or scale is above 0 (`Positive`); a distance or time
// where 0 means something is 0 or more (`NonNegative`).
enum class FieldRange { Positive, NonNegative };

template <class T>
concept Reflectable = requires(T t, FieldVisitor& v) {
    t.Reflect(v);
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Field(const char* name, bool& v) = 0;
    virtual void Field(const char* name, int& v) = 0;
    virtual void Field(const char* name, float& v) = 0;
    virtual void Field(const char* name, std::string& v) = 0;
    virtual void Field(const char* name, Vec2& v) = 0;
    virtual void Field(const char* name, Vec3& v) = 0;
    virtual void Field(const char* name, Vec3Int& v) = 0;
    virtual void Field(const char* name, Quat& v) = 0;
    virtual void Field(const char* name, Color& v) = 0;
    virtual void Field(const char* name, std::vector<float>& v) = 0;
    virtual void Field(const char* name, std::vector<int>& v) = 0;
    virtual void Field(const char* name, std::vector<std::string>& v) = 0;
    virtual void Field(const char* name, std::vector<Vec3>& v) = 0;
    virtual void Field(const char* name, TemplateRef& v) = 0;
    virtual void RefField(const char* name, RefSlot& slot) = 0;
    virtual void RefListField(const char* name, RefListSlot& slot) = 0;
    virtual void RecordListField(const char* name, RecordListSlot& slot) = 0;
    // Enumerations travel as their integer value; `names` (may be empty) lets
    // scene files use the enumerator names, index = value.
    virtual void EnumField(const char* name, int& value, const std::vector<std::string>& names) = 0;
    // An integer that must lie in [min, max] (sizes and counts that allocate):
    // scene loading refuses a value outside with a message; other visitors see
    // a plain integer field.
    virtual void Field(const char* name, int& v, int min, int max) {
        (void)min;
        (void)max;
        Field(name, v);
    }
    // A measure (each component of a vector): scene loading refuses a value below
    // its range, or beyond MaxCoordinate; other visitors see a plain field.
    virtual void Field(const char* name, float& v, FieldRange) { Field(name, v); }
    virtual void Field(const char* name, Vec2& v, FieldRange) { Field(name, v); }
    virtual void Field(const char* name, Vec3& v, FieldRange) { Field(name, v); }
    // Largest magnitude scene loading takes in a position, a vector or a measure
    // (world units, pixels): far beyond any scene, and well inside float precision.
    static constexpr float MaxCoordinate = 1e6f;

    template <class T>
    void Field(const char* name, Ref<T>& r) {
        TypedRefSlot<T> slot(r);
        RefField(name, slot);
    }
    template <class T>
    void Field(const char* name, std::vector<Ref<T>>& v) {
        TypedRefListSlot<T> slot(v);
        RefListField(name, slot);
    }
    template <Reflectable S>
    void Field(const char* name, std::vector<S>& v) {
        TypedRecordListSlot<S> slot(v);
        RecordListField(name, slot);
    }
    template <class E>
    requires std::is_enum_v<E>
    void Field(const char* name, E& e, const std::vector<std::string>& names = {}) {
        int i = static_cast<int>(e);
        EnumField(name, i, names);
        e = static_cast<E>(i);
    }
    // A counted field is visited in place (copies keep its address) and counts a write only
    // when the visit changed its value, so reading walks (the inspector's every frame) leave
    // the write count alone.
    template <class T, class Counter>
    void Field(const char* name, CountedField<T, Counter>& f) {
        T before = f._value;
        Field(name, f._value);
        if (!(f._value == before)) ++Counter::count;
    }
    template <class T, class Counter>
    void Field(const char* name, CountedField<T, Counter>& f, FieldRange m) {
        T before = f._value;
        Field(name, f._value, m);
        if (!(f._value == before)) ++Counter::count;
    }
    template <class T, class Counter>
    requires std::is_enum_v<T>
    void Field(const char* name, CountedField<T, Counter>& f,
               const std::vector<std::string>& names) {
        T before = f._value;
        Field(name, f._value, names);
        if (f._value != before) ++Counter::count;
    }
};
