// The event bus: handlers by event identifier, called in registration order.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/events/event_args.h"
#include "core/events/event_ids.h"
#include "core/tessel/delegate.h"
#include "core/tessel/singleton.h"

namespace Core {

using EventHandler = Tessel::Delegate<void(const EventArgs&)>;

class EventMgr final : public Tessel::Singleton<EventMgr> {
public:
    // Appends `action` unless an equal handler is already listed. With `bindObj`,
    // the handler is dropped when that component's node is destroyed.
    template <EventId E>
    void RegHandler(E notification, EventHandler action, Component* bindObj = nullptr) {
        RegKey(EventKey(notification), std::move(action), bindObj);
    }
    // Drops every handler of the identifier, and the identifier.
    template <EventId E>
    void UnRegHandler(E notification) {
        _allNotifyActions.erase(EventKey(notification));
    }
    // Drops the first handler equal to `action`.
    template <EventId E>
    void UnRegHandler(E notification, const EventHandler& action) {
        UnRegKey(EventKey(notification), action);
    }
    // Calls the identifier's handlers in order, synchronously. Walks the live list:
    // handlers added meanwhile run in the same walk; a handler that throws ends
    // the notification and the exception reaches the sender.
    template <EventId E>
    void Notify(E notification, const EventArgs& msg = EventArgs()) {
        NotifyKey(EventKey(notification), msg);
    }

    // Number of handlers listed under an identifier (-1 when the identifier is absent).
    template <EventId E>
    int HandlerCount(E notification) const {
        auto it = _allNotifyActions.find(EventKey(notification));
        return it == _allNotifyActions.end() ? -1 : static_cast<int>(it->second->size());
    }

private:
    friend class Tessel::Singleton<EventMgr>;
    EventMgr() = default;

    using Entry = std::shared_ptr<const EventHandler>;
    using List = std::vector<Entry>;

    void RegKey(uint16_t key, EventHandler action, Component* bindObj);
    void UnRegKey(uint16_t key, const EventHandler& action);
    void NotifyKey(uint16_t key, const EventArgs& msg);

    // Lists are shared so that a walk keeps its list alive when a handler drops
    // the whole identifier.
    std::unordered_map<uint16_t, std::shared_ptr<List>> _allNotifyActions;
};

}  // namespace Core
