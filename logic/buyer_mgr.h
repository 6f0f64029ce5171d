// The buyers of the city, and opening one order at a time at a random idle buyer.
#pragma once

#include <vector>

#include "core/events/event_args.h"
#include "core/tessel/singleton_mono.h"
#include "logic/buyer.h"

namespace Logic {

class BuyerMgr final : public SingletonMono<BuyerMgr> {
    TARVO_COMPONENT("Logic::BuyerMgr")
public:
    // Collects the buyers on this node and its active descendants, initialises each,
    // then registers the order-opening handlers.
    void OnInit();

    void OnGameStart(const Core::EventArgs&);
    void OnStartNextOrder(const Core::EventArgs&);
    void OnOrderTimeOut(const Core::EventArgs&);
    // Opens one order at a random idle buyer. With no idle buyer there is nobody to
    // order: no order is opened and a warning is logged.
    void RandomXianDan();

    // Every buyer, fixed after OnInit; the map view reads it.
    const std::vector<Ref<Buyer>>& AllBuyer() const { return _allBuyer; }

private:
    std::vector<Ref<Buyer>> _allBuyer;
    std::vector<Ref<Buyer>> _idleBuyers;  // reused by every order
};

}  // namespace Logic
