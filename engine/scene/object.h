// Base of every engine object that others hold weak handles to, and the handle itself.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

struct LifeToken {
    bool alive = true;
};

class Object {
public:
    Object() : _life(std::make_shared<LifeToken>()) {}
    // A copy is a new object with a life of its own.
    Object(const Object&) : Object() {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() { _life->alive = false; }

    bool Alive() const { return _life->alive; }
    const std::shared_ptr<LifeToken>& Life() const { return _life; }

protected:
    friend class Scene;
    void MarkDestroyed() { _life->alive = false; }

private:
    std::shared_ptr<LifeToken> _life;
};

// Thrown when code dereferences a handle whose object is gone (or was never set).
// The engine catches it at the hook, routine or callback that ran the code and logs it.
class MissingReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Weak handle: reads empty once its object is destroyed; dereferencing an empty
// handle throws MissingReferenceError.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : _ptr(p), _life(p ? p->Life() : nullptr) {}
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : _ptr(o.Raw()), _life(o.RawLife()) {}

    explicit operator bool() const { return _ptr && _life && _life->alive; }
    T* Get() const { return *this ? _ptr : nullptr; }
    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }

    // Empty handles compare equal; a destroyed object's handle equals an empty one.
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(o.Get());
    }
    bool operator==(std::nullptr_t) const { return !*this; }
    bool operator==(const T* p) const { return Get() == p; }

    template <class U>
    Ref<U> As() const {
        if (!*this) return {};
        return Ref<U>(dynamic_cast<U*>(_ptr));
    }

    // The pointer as set, alive or not; for identity checks during copying only.
    T* Raw() const { return _ptr; }
    const std::shared_ptr<LifeToken>& RawLife() const { return _life; }
    void Reset() {
        _ptr = nullptr;
        _life.reset();
    }

private:
    T& Checked() const {
        if (!*this)
            throw MissingReferenceError(_ptr ? "the object of this reference has been destroyed"
                                             : "the reference is not set");
        return *_ptr;
    }

    T* _ptr = nullptr;
    std::shared_ptr<LifeToken> _life;
};
