// The bus's identifiers by name, and the noting handlers.
#include "app/bus_notes.h"

#include <cstdio>
#include <string>

#include "core/events/event_mgr.h"
#include "engine/scene/scene_node.h"
#include "engine/time/frame_clock.h"
#include "engine/ui/recent_notes.h"

namespace {

using Core::ELevelLife;
using Core::EOrder;

// One payload item as text: the node of a component, or the number.
std::string Item(const Core::EventArgs& args, size_t i) {
    // The payload's type is found by trying: a mismatch throws std::invalid_argument and the next
    // type gets its turn. A component that reads as null gives "(gone)".
    try {
        if (Component* c = args.Get<Component>(i)) return c->Node().name;
        return "(gone)";
    } catch (const std::invalid_argument&) {
    }
    try {
        char buf[32];
        // Two decimals, so 1.5 reads "1.50"; snprintf cuts longer text to the 31 characters that
        // fit.
        std::snprintf(buf, sizeof buf, "%.2f", args.Float(i));
        return buf;
    } catch (const std::invalid_argument&) {
    }
    // Reached when the item is neither a component nor a float; whole numbers thus show without
    // decimals.
    return std::to_string(args.Int(i));
}

template <class E>
void Note(RecentNotes& notes, E id, const char* name) {
    // The handler keeps this pointer for as long as it stays registered, so `notes` must outlive
    // the bus's use of it. The label is copied into the handler.
    RecentNotes* target = &notes;
    std::string label = name;
    Core::EventMgr::Ins().RegHandler(id,
                                     Core::EventHandler([target, label](const Core::EventArgs& a) {
                                         // An event without payload leaves the bare label; a
                                         // component on node Shop3 followed by 1.5 appends " Shop3
                                         // 1.50".
                                         std::string line = label;
                                         for (size_t i = 0; i < a.Count(); ++i)
                                             line += " " + Item(a, i);
                                         target->Push(label, std::move(line), Time::FrameCount());
                                     }));
}

}  // namespace

// Enumerators carry no text at run time, so each name is spelled out beside its identifier and has
// to be changed along with it.
void NoteBusEvents(RecentNotes& notes) {
    Note(notes, ELevelLife::OnLevelStart, "OnLevelStart");
    Note(notes, ELevelLife::OnLevelWin, "OnLevelWin");
    Note(notes, ELevelLife::OnLevelFail, "OnLevelFail");
    Note(notes, ELevelLife::OnLevelReset, "OnLevelReset");
    Note(notes, ELevelLife::OnLevelRestart, "OnLevelRestart");
    Note(notes, ELevelLife::OnStartNextLevel, "OnStartNextLevel");
    Note(notes, EOrder::OnOrderNaDao, "OnOrderNaDao");
    Note(notes, EOrder::OnOrderSongDa, "OnOrderSongDa");
    Note(notes, EOrder::OnXiaDan, "OnXiaDan");
    Note(notes, EOrder::OnOrderTimeOut, "OnOrderTimeOut");
    Note(notes, EOrder::OnMakeFinish, "OnMakeFinish");
    Note(notes, EOrder::OnStartNextOrder, "OnStartNextOrder");
    Note(notes, EOrder::OnUpdateRemainderDuration, "OnUpdateRemainderDuration");
}
