// The shops of the city: gathered once under the manager's node, in hierarchy order.
#pragma once

#include <vector>

#include "core/tessel/singleton_mono.h"
#include "logic/shop.h"

namespace Logic {

class ShopsMgr final : public SingletonMono<ShopsMgr> {
    TARVO_COMPONENT("Logic::ShopsMgr")
public:
    // Collects the shops on this node and its active descendants, then initialises
    // each in list order.
    void OnInit();

    // Every shop, fixed after OnInit; buyers and the map view read it.
    const std::vector<Ref<Shop>>& AllShop() const { return _allShop; }

private:
    std::vector<Ref<Shop>> _allShop;
};

}  // namespace Logic
