/*
 * Maintains the handler lists that NotifyKey walks: registering finds or creates the list of a
 * key, and removal takes out one handler or the whole list. Two tables indexed by key lead to the
 * same list, one by slot and one by address, and must change together. What is removed during a
 * walk is parked and freed when the outermost walk ends.
 */
#include "core/events/event_mgr.h"

#include "core/tessel/observable_life.h"
#include "engine/scene/scene_node.h"

namespace Core {

void EventMgr::RegKey(uint16_t key, EventHandler action, Component* bindObj) {
    // With empty tables, key 9 grows both to 10 places; -1 and null mark keys without a list.
    if (key >= _listOfKey.size()) {
        _listOfKey.resize(size_t(key) + 1, -1);
        _listByKey.resize(size_t(key) + 1, nullptr);
    }
    if (_listOfKey[key] >= 0) {
        List& list = *_lists[size_t(_listOfKey[key])];
        for (auto& e : list.entries)
            if (e && *e == action) return;
        list.entries.push_back(std::make_unique<const EventHandler>(action));
    } else {
        size_t slot = 0;
        while (slot < _lists.size() && _lists[slot]) ++slot;
        if (slot == _lists.size()) _lists.emplace_back();
        _lists[slot] = std::make_unique<List>();
        _lists[slot]->entries.push_back(std::make_unique<const EventHandler>(action));
        _listOfKey[key] = static_cast<int32_t>(slot);
        _listByKey[key] = _lists[slot].get();
    }
    if (bindObj && bindObj->Alive()) {
        SceneNode& node = bindObj->Node();
        auto* life = node.GetComponent<Tessel::ObservableLife>();
        if (!life) life = node.AddComponent<Tessel::ObservableLife>();
        // The hook holds its own copy of the handler to find it by equality, and asks Exists()
        // first because the node may outlive the bus.
        life->_OnNodeDestroyed.Add([key, action] {
            if (Exists()) Ins().UnRegKey(key, action);
        });
    }
}

void EventMgr::UnRegKey(uint16_t key, const EventHandler& action) {
    if (key >= _listOfKey.size() || _listOfKey[key] < 0) return;
    List& list = *_lists[size_t(_listOfKey[key])];
    for (size_t i = 0; i < list.entries.size(); ++i)
        if (list.entries[i] && *list.entries[i] == action) {
            // The handler being removed may be the one running, so its object is parked, not
            // destroyed.
            if (_walks > 0) {
                _droppedEntries.push_back(std::move(list.entries[i]));
                _dropped = true;
            }
            list.entries.erase(list.entries.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void EventMgr::DropKey(uint16_t key) {
    if (key >= _listOfKey.size() || _listOfKey[key] < 0) return;
    auto& slot = _lists[size_t(_listOfKey[key])];
    if (_walks > 0) {
        // Moving the pointer leaves the list at its address, so a walk already inside it goes on
        // through its remaining handlers.
        _droppedLists.push_back(std::move(slot));
        _dropped = true;
    }
    slot.reset();
    _listOfKey[key] = -1;
    _listByKey[key] = nullptr;
}

void EventMgr::FreeDropped() {
    _dropped = false;
    _droppedEntries.clear();
    _droppedLists.clear();
}

}  // namespace Core
