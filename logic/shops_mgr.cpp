/*
 * Fills the shop list completely before the first shop's own OnInit runs.
 */
#include "logic/shops_mgr.h"

namespace Logic {

void ShopsMgr::OnInit() {
    _allShop.clear();
    for (Shop* shop : Node().GetComponentsInChildren<Shop>()) _allShop.emplace_back(shop);
    for (auto& shop : _allShop) shop->OnInit();
}

}  // namespace Logic
