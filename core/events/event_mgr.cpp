#include "core/events/event_mgr.h"

#include "core/tessel/observable_life.h"
#include "engine/scene/scene_node.h"

namespace Core {

void EventMgr::RegKey(uint16_t key, EventHandler action, Component* bindObj) {
    auto it = _allNotifyActions.find(key);
    if (it != _allNotifyActions.end()) {
        for (auto& e : *it->second)
            if (e && *e == action) return;
        it->second->push_back(std::make_shared<const EventHandler>(action));
    } else {
        auto list = std::make_shared<List>();
        list->push_back(std::make_shared<const EventHandler>(action));
        _allNotifyActions.emplace(key, std::move(list));
    }
    if (bindObj && bindObj->Alive()) {
        SceneNode& node = bindObj->Node();
        auto* life = node.GetComponent<Tessel::ObservableLife>();
        if (!life) life = node.AddComponent<Tessel::ObservableLife>();
        life->_OnNodeDestroyed.Add([key, action] {
            if (Exists()) Ins().UnRegKey(key, action);
        });
    }
}

void EventMgr::UnRegKey(uint16_t key, const EventHandler& action) {
    auto it = _allNotifyActions.find(key);
    if (it == _allNotifyActions.end()) return;
    List& list = *it->second;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && *list[i] == action) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void EventMgr::NotifyKey(uint16_t key, const EventArgs& msg) {
    auto it = _allNotifyActions.find(key);
    if (it == _allNotifyActions.end()) return;
    std::shared_ptr<List> list = it->second;
    for (size_t i = 0; i < list->size(); ++i) {
        Entry entry = (*list)[i];  // keeps the handler alive if the list changes under it
        if (entry && *entry) (*entry)(msg);
    }
}

}  // namespace Core
