// The bus's identifiers by name, and the noting handlers.
#include "app/bus_notes.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "core/events/event_mgr.h"
#include "engine/scene/scene_node.h"
#include "engine/time/frame_clock.h"
#include "engine/ui/recent_notes.h"

namespace {

using Core::ELevelLife;
using Core::EOrder;

// Appends one payload item as text: the node of a component, or the number.
void AppendItem(std::string& line, const Core::EventArgs& args, size_t i) {
    char buf[32];
    if (args.Holds<Ref<Component>>(i)) {
        Component* c = args.Get<Component>(i);
        line += c ? std::string_view(c->Node().name) : std::string_view("(gone)");
        return;
    }
    if (args.Holds<float>(i))
        std::snprintf(buf, sizeof buf, "%.2f", double(args.Float(i)));
    else if (args.Holds<int>(i))
        std::snprintf(buf, sizeof buf, "%d", args.Int(i));
    else
        std::snprintf(buf, sizeof buf, "?");
    line += buf;
}

// Some notifications come every frame (the countdown's): the handler keeps its line's
// storage, so noting them does not touch the heap.
template <class E>
void Note(RecentNotes& notes, E id, const char* name) {
    RecentNotes* target = &notes;
    Core::EventMgr::Ins().RegHandler(
        id, Core::EventHandler([target, name, line = std::string()](
                                   const Core::EventArgs& a) mutable {
            line.assign(name);
            for (size_t i = 0; i < a.Count(); ++i) {
                line += ' ';
                AppendItem(line, a, i);
            }
            target->Push(name, line, Time::FrameCount());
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
