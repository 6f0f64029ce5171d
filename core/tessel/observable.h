// A value holder that tells its listeners when the value changes.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>

#include "core/tessel/delegate.h"
#include "engine/scene/object.h"

namespace Tessel {

namespace detail {
template <class T>
struct IsRefLike : std::false_type {};
template <class U>
struct IsRefLike<Ref<U>> : std::true_type {};
template <class U>
struct IsRefLike<std::shared_ptr<U>> : std::true_type {};
template <class U>
struct IsRefLike<std::optional<U>> : std::true_type {};

// An empty reference is "no value yet": it tells nobody when it first gets one.
template <class T>
bool IsEmpty(const T& v) {
    if constexpr (std::is_pointer_v<T>)
        return v == nullptr;
    else if constexpr (IsRefLike<T>::value)
        return !static_cast<bool>(v);
    else
        return false;
}
}  // namespace detail

template <class T>
class Observable {
public:
    Observable() = default;
    explicit Observable(T normalValue) : _value(std::move(normalValue)) {}

    const T& Value() const { return _value; }

    // Listeners run, in order, only when a present value changes; a throwing
    // listener propagates and the new value is not stored.
    void SetValue(T value) {
        if (!detail::IsEmpty(_value) && !(_value == value)) onValueChanged.Invoke(value);
        _value = std::move(value);
    }

    void AddListener(Delegate<void(T)> callback) {
        if (!onValueChanged.Contains(callback)) onValueChanged.Add(std::move(callback));
    }

    MulticastDelegate<T> onValueChanged;

private:
    T _value{};
};

}  // namespace Tessel
