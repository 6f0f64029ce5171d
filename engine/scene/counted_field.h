// A public component field whose writes are counted, so that a system that would otherwise
// compare every component's fields every frame (physics shapes, UI layout) can tell at a
// glance that nothing was written since it last looked.
#pragma once

#include <cstdint>

// `Counter` is a type with a `static inline uint64_t count`; fields sharing it count together.
// The field reads as its value; assignments and Edit() count as writes.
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
    // Writable access for field visitors (scene loading, copies); counted as a write.
    T& Edit() {
        ++Counter::count;
        return _value;
    }

private:
    T _value;
};
