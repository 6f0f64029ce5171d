// A callback bound to an object and one of its operations, comparable the way the
// bus and the observable values need: two delegates are equal when they name the
// same object and the same operation.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "engine/scene/object.h"

namespace Tessel {

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
public:
    Delegate() = default;

    // Bound to an object and a member operation. When the object is an engine
    // object, the delegate reads as empty once that object is destroyed.
    template <class T, class M>
    static Delegate Bind(T* obj, M T::*op) {
        static_assert(std::is_member_function_pointer_v<M T::*>, "Bind takes a member operation");
        static_assert(sizeof(op) <= sizeof(OpBytes), "member pointer too large");
        Delegate d;
        d._obj = obj;
        d._opType = &typeid(op);
        std::memcpy(d._op.data(), &op, sizeof(op));
        if constexpr (std::is_base_of_v<Object, T>) d._life = obj->Life();
        d._call = [obj, op](A... a) -> R { return (obj->*op)(std::forward<A>(a)...); };
        return d;
    }

    // A plain function: equal to another delegate of the same function.
    static Delegate From(R (*fn)(A...)) {
        Delegate d;
        d._opType = &typeid(fn);
        std::memcpy(d._op.data(), &fn, sizeof(fn));
        d._call = fn;
        return d;
    }

    // Any other callable (a lambda): each construction is an identity of its own;
    // copies of it stay equal to it.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Delegate> &&
                                                std::is_invocable_r_v<R, F&, A...>>>
    Delegate(F&& f) : _serial(NextSerial()), _call(std::forward<F>(f)) {}

    // Empty when never set, or when its bound engine object has been destroyed.
    explicit operator bool() const {
        if (!_call) return false;
        return !_life || _life->alive;
    }

    R operator()(A... a) const { return _call(std::forward<A>(a)...); }

    bool operator==(const Delegate& o) const {
        if (_serial != o._serial || _obj != o._obj) return false;
        if (!_opType || !o._opType) return _opType == o._opType && _serial != 0;
        return *_opType == *o._opType && _op == o._op;
    }
    bool operator!=(const Delegate& o) const { return !(*this == o); }

    const void* Target() const { return _obj; }

private:
    using OpBytes = std::array<unsigned char, 2 * sizeof(void*)>;
    static uint64_t NextSerial() {
        static std::atomic<uint64_t> serial{0};
        return ++serial;
    }

    const void* _obj = nullptr;
    const std::type_info* _opType = nullptr;
    OpBytes _op{};
    uint64_t _serial = 0;
    std::shared_ptr<LifeToken> _life;
    std::function<R(A...)> _call;
};

// An ordered list of delegates, called in order. The list is replaced on every change and
// never changed in place, so a call shares the list it began with instead of copying it.
template <class... A>
class MulticastDelegate {
    using List = std::vector<Delegate<void(A...)>>;

public:
    void Add(Delegate<void(A...)> d) {
        auto next = Copy();
        next->push_back(std::move(d));
        _list = std::move(next);
    }
    // Removes the last equal entry, as a multicast "-=" does.
    void Remove(const Delegate<void(A...)>& d) {
        if (!_list) return;
        for (size_t i = _list->size(); i-- > 0;)
            if ((*_list)[i] == d) {
                auto next = Copy();
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                _list = std::move(next);
                return;
            }
    }
    bool Contains(const Delegate<void(A...)>& d) const {
        if (!_list) return false;
        for (auto& e : *_list)
            if (e == d) return true;
        return false;
    }
    // Calls each live entry in order; entries added or removed by a callback take effect
    // from the next call.
    void Invoke(A... a) const {
        std::shared_ptr<const List> list = _list;
        if (!list) return;
        for (auto& e : *list)
            if (e) e(a...);
    }
    bool Empty() const { return !_list || _list->empty(); }
    size_t Size() const { return _list ? _list->size() : 0; }
    void Clear() { _list.reset(); }

private:
    std::shared_ptr<List> Copy() const {
        return _list ? std::make_shared<List>(*_list) : std::make_shared<List>();
    }

    std::shared_ptr<const List> _list;
};

}  // namespace Tessel
