// Callables stored in place: small captures need no heap and a call is one jump through a
// function pointer. The tween facility keeps its setters and callbacks in these.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
struct IsStdFunction : std::false_type {};
template <class Sig>
struct IsStdFunction<std::function<Sig>> : std::true_type {};

// True for an empty std::function or a null function pointer, which are held as "nothing".
template <class F>
bool IsEmptyCallable(const F& f) {
    if constexpr (std::is_pointer_v<F> || IsStdFunction<F>::value)
        return !f;
    else
        return false;
}

// The storage of an InlineFn without its signature; whoever stores one here knows the
// signature it was made with and calls it through Invoke with exactly that signature.
class InlineCallable {
public:
    static constexpr size_t Capacity = 32;  // bytes of capture held in place

    InlineCallable() = default;
    InlineCallable(const InlineCallable&) = delete;
    InlineCallable& operator=(const InlineCallable&) = delete;
    InlineCallable(InlineCallable&& o) noexcept { Take(o); }
    InlineCallable& operator=(InlineCallable&& o) noexcept {
        if (this != &o) {
            Reset();
            Take(o);
        }
        return *this;
    }
    ~InlineCallable() { Reset(); }

    explicit operator bool() const { return _invoke != nullptr; }

    void Reset() {
        if (_manage) _manage(Op::Destroy, _buf, nullptr);
        _invoke = nullptr;
        _manage = nullptr;
    }

    // Calls with the signature R(A...) the callable was stored with; it must not be empty.
    template <class R, class... A>
    R Invoke(A... a) {
        return reinterpret_cast<Call<R, A...>>(_invoke)(_buf, std::forward<A>(a)...);
    }

protected:
    template <class R, class... A>
    using Call = R (*)(void*, A...);
    enum class Op { Destroy, Move };
    using Manage = void (*)(Op, void* self, void* to);

    template <class R, class... A, class F>
    void Store(F&& f) {
        using T = std::decay_t<F>;
        Reset();
        if (IsEmptyCallable(f)) return;
        constexpr bool inPlace = sizeof(T) <= Capacity && alignof(T) <= alignof(std::max_align_t) &&
                                 std::is_nothrow_move_constructible_v<T>;
        if constexpr (inPlace) {
            ::new (static_cast<void*>(_buf)) T(std::forward<F>(f));
            Call<R, A...> call = [](void* p, A... a) -> R {
                return static_cast<R>(std::invoke(*static_cast<T*>(p), std::forward<A>(a)...));
            };
            _invoke = reinterpret_cast<void (*)()>(call);
            // A trivially copyable capture moves as bytes and needs no clean-up.
            if constexpr (!std::is_trivially_copyable_v<T>) {
                _manage = [](Op op, void* self, void* to) {
                    T& held = *static_cast<T*>(self);
                    if (op == Op::Move) ::new (to) T(std::move(held));
                    held.~T();
                };
            }
        } else {
            // Too large for the buffer: held on the heap once, at creation; moves copy the pointer.
            T* heap = new T(std::forward<F>(f));
            std::memcpy(_buf, &heap, sizeof heap);
            Call<R, A...> call = [](void* p, A... a) -> R {
                return static_cast<R>(std::invoke(**static_cast<T**>(p), std::forward<A>(a)...));
            };
            _invoke = reinterpret_cast<void (*)()>(call);
            _manage = [](Op op, void* self, void* to) {
                if (op == Op::Move)
                    std::memcpy(to, self, sizeof(T*));
                else
                    delete *static_cast<T**>(self);
            };
        }
    }

private:
    void Take(InlineCallable& o) noexcept {
        if (!o._invoke) return;
        if (o._manage)
            o._manage(Op::Move, o._buf, _buf);
        else
            std::memcpy(_buf, o._buf, Capacity);
        _invoke = o._invoke;
        _manage = o._manage;
        // The capture (or its heap pointer) lives here now; the source must not release it.
        o._invoke = nullptr;
        o._manage = nullptr;
    }

    void (*_invoke)() = nullptr;
    Manage _manage = nullptr;  // null when the capture moves as bytes and has no destructor
    alignas(std::max_align_t) unsigned char _buf[Capacity];
};

template <class Sig>
class InlineFn;

// A callable of signature R(A...), taken from a lambda, a function pointer or a std::function;
// an empty std::function or a null pointer give an empty one.
template <class R, class... A>
class InlineFn<R(A...)> : public InlineCallable {
public:
    InlineFn() = default;
    InlineFn(std::nullptr_t) {}
    template <class F>
    requires(!std::is_base_of_v<InlineCallable, std::decay_t<F>> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, A...>) InlineFn(F&& f) {
        Store<R, A...>(std::forward<F>(f));
    }
    InlineFn(InlineFn&&) noexcept = default;
    InlineFn& operator=(InlineFn&&) noexcept = default;

    R operator()(A... a) { return Invoke<R, A...>(std::forward<A>(a)...); }
};
