// A public component field whose writes are counted, so that a system that would otherwise
// compare every component's fields every frame (physics shapes, UI layout) can tell at a
// glance that nothing was written since it last looked.
#pragma once

#include <cstdint>

class FieldVisitor;

// `Counter` is a type with a `static inline uint64_t count`; fields sharing it count together.
// The field reads as its value; an assignment counts as a write. Field visitors (scene
// loading, copies, the debug inspector) reach it through FieldVisitor::Field, which counts
// a write only when the visit changed the value, so a walk that only reads counts nothing.
template <class T, class Counter>
class CountedField {
public:
    CountedField(const T& v = T{}) : _value(v) {}
    CountedField(const CountedField&) = default;
    CountedField& operator=(const CountedField& o) { return *this = o._value; }
    CountedField& operator=(const T& v) {
        _value = v;
        ++Counter::count;
        return *this;
    }
    operator const T&() const { return _value; }
    const T& Get() const { return _value; }
    const T* operator->() const { return &_value; }

private:
    friend class FieldVisitor;
    T _value;
};
