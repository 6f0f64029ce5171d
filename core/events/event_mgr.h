// The event bus: handlers by event identifier, called in registration order.
#pragma once

#include <cstdint>
#include <memory>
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
        DropKey(EventKey(notification));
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
        const List* list = Find(EventKey(notification));
        return list ? static_cast<int>(list->entries.size()) : -1;
    }

private:
    friend class Tessel::Singleton<EventMgr>;
    EventMgr() = default;

    // A handler lives on the heap from registration until no walk can be inside it, so that
    // the list may grow or shrink under a running handler without moving it.
    using Entry = std::unique_ptr<const EventHandler>;
    struct List {
        std::vector<Entry> entries;
    };

    const List* Find(uint16_t key) const {
        return key < _listByKey.size() ? _listByKey[key] : nullptr;
    }
    void RegKey(uint16_t key, EventHandler action, Component* bindObj);
    void UnRegKey(uint16_t key, const EventHandler& action);
    void DropKey(uint16_t key);
    void NotifyKey(uint16_t key, const EventArgs& msg) {
        const List* list = key < _listByKey.size() ? _listByKey[key] : nullptr;
        if (!list) return;
        // The list stays put while walked: dropped entries and lists wait for the walk's end.
        ++_walks;
        struct WalkEnd {
            EventMgr& bus;
            ~WalkEnd() {
                if (--bus._walks == 0 && bus._dropped) bus.FreeDropped();
            }
        } end{*this};
        for (size_t i = 0; i < list->entries.size(); ++i) {
            const EventHandler* handler = list->entries[i].get();
            if (handler && *handler) (*handler)(msg);
        }
    }
    // Frees what was dropped during walks once the outermost walk is over.
    void FreeDropped();

    // The list of each identifier, by the identifier's number (-1: none): no hashing per
    // notification. Lists are owned one by one so that a walk keeps its list when a handler
    // drops the whole identifier.
    std::vector<int32_t> _listOfKey;
    std::vector<List*> _listByKey;  // the same lists by pointer, for the walk
    std::vector<std::unique_ptr<List>> _lists;  // an empty slot is free for the next identifier
    int _walks = 0;
    bool _dropped = false;
    std::vector<Entry> _droppedEntries;
    std::vector<std::unique_ptr<List>> _droppedLists;
};

}  // namespace Core
