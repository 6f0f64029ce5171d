// The delivery game's root: initialises every manager once, in a fixed order, and
// hosts the foundation services' waiting routines.
#pragma once

#include "core/tessel/singleton_mono.h"

class GameRoot final : public SingletonMono<GameRoot> {
    TARVO_COMPONENT("GameRoot")
public:
    void Awake() override;
    void Start() override;
};
