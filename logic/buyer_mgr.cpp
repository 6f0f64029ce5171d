/*
 * Opens an order at a random idle buyer when a level starts, the next order is requested or an
 * order times out. OnInit has to run first, as it gathers the buyers and registers the handlers,
 * which all lead to RandomXianDan. That method picks the buyer, and the buyer picks the shop.
 */
#include "logic/buyer_mgr.h"

#include "core/events/event_mgr.h"
#include "core/util/util_random.h"
#include "engine/log/log.h"

namespace Logic {

void BuyerMgr::OnInit() {
    _allBuyer.clear();
    for (Buyer* buyer : Node().GetComponentsInChildren<Buyer>()) _allBuyer.emplace_back(buyer);
    // The idle list never outgrows the buyer list, so filling it for an order needs no further
    // allocation.
    _idleBuyers.reserve(_allBuyer.size());
    for (auto& buyer : _allBuyer) buyer->OnInit();

    using Core::ELevelLife;
    using Core::EOrder;
    using H = Core::EventHandler;
    auto& bus = Core::EventMgr::Ins();
    bus.RegHandler(ELevelLife::OnLevelStart, H::Bind(this, &BuyerMgr::OnGameStart));
    bus.RegHandler(ELevelLife::OnLevelRestart, H::Bind(this, &BuyerMgr::OnGameStart));
    bus.RegHandler(ELevelLife::OnStartNextLevel, H::Bind(this, &BuyerMgr::OnGameStart));
    bus.RegHandler(EOrder::OnStartNextOrder, H::Bind(this, &BuyerMgr::OnStartNextOrder));
    bus.RegHandler(EOrder::OnOrderTimeOut, H::Bind(this, &BuyerMgr::OnOrderTimeOut));
}

void BuyerMgr::OnGameStart(const Core::EventArgs&) {
    RandomXianDan();
}
void BuyerMgr::OnStartNextOrder(const Core::EventArgs&) {
    RandomXianDan();
}
// The buyer goes idle before it sends this event, so it takes part in the draw and may get the
// next order.
void BuyerMgr::OnOrderTimeOut(const Core::EventArgs&) {
    RandomXianDan();
}

void BuyerMgr::RandomXianDan() {
    _idleBuyers.clear();
    for (auto& buyer : _allBuyer)
        if (buyer->CurState() == BuyerState::Idle) _idleBuyers.push_back(buyer);
    if (_idleBuyers.empty()) {
        Log::Warning("BuyerMgr: no buyer is idle, no order opened");
        return;
    }
    (*Util::RandomGet(_idleBuyers))->XiaDan();
}

}  // namespace Logic
