// The payload of a bus notification: absent, or up to two items read by position
// (a Logic::Shop or Logic::Buyer reference, or a float and an int).
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <variant>

#include "engine/scene/component.h"

namespace Core {

class EventArgs {
public:
    using Item = std::variant<std::monostate, Ref<::Component>, float, int>;

    // Absent payload.
    EventArgs() = default;
    static EventArgs Absent() { return {}; }
    static EventArgs Of(Component* c) {
        EventArgs a;
        a.Push(Ref<::Component>(c));
        return a;
    }
    static EventArgs Of(float f, int i) {
        EventArgs a;
        a.Push(f);
        a.Push(i);
        return a;
    }

    bool IsAbsent() const { return _count == 0; }
    size_t Count() const { return _count; }

    // The component at `index`, as T (Get<Logic::Shop>(0)); nullptr when it is not a T or is gone.
    template <class T>
    T* Get(size_t index) const {
        auto* r = std::get_if<Ref<::Component>>(&At(index));
        if (!r)
            throw std::invalid_argument("event item " + std::to_string(index) +
                                        " is not a reference");
        return dynamic_cast<T*>(r->Get());
    }
    float Float(size_t index) const { return Value<float>(index); }
    // Whether item `index` is there and holds a V (float, int or Ref<Component>), for readers
    // that take any payload, such as the overlay's list of notifications.
    template <class V>
    bool Holds(size_t index) const {
        return index < _count && std::holds_alternative<V>(_items[index]);
    }
    int Int(size_t index) const { return Value<int>(index); }

private:
    template <class V>
    void Push(V v) {
        _items[_count++] = Item(std::move(v));
    }
    const Item& At(size_t index) const {
        if (index >= _count)
            throw std::out_of_range("event item " + std::to_string(index) +
                                    " is missing (payload has " + std::to_string(_count) + ")");
        return _items[index];
    }
    template <class V>
    V Value(size_t index) const {
        auto* v = std::get_if<V>(&At(index));
        if (!v)
            throw std::invalid_argument("event item " + std::to_string(index) +
                                        " has another type");
        return *v;
    }

    std::array<Item, 2> _items;
    size_t _count = 0;
};

}  // namespace Core
