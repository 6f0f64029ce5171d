// Base of managers that are components: the most recently woken instance is Ins.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/object.h"

template <class T>
class SingletonMono : public Component {
public:
    // The most recently woken instance. A weak handle: it reads empty once that
    // component is destroyed, instead of pointing at freed memory.
    static inline Ref<T> Ins;

    // Subclasses that override Awake call SingletonMono<T>::Awake() first.
    void Awake() override { Ins = Ref<T>(static_cast<T*>(this)); }
};
