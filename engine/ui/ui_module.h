// The UI's part of the frame: brings every rectangle up to date and routes the pointer
// (the engine's input module's, or one fed by code) through the event system before the
// every-frame hooks, and lays out again for drawing.
#pragma once

#include "engine/app/engine.h"
#include "engine/ui/event_system.h"
#include "engine/ui/pointer_state.h"

class UIModule : public EngineModule {
public:
    // The pointer for the coming frame, in engines without an input module (UI tests, benches;
    // with one, the pointer is read from it at each frame start instead). Press and release
    // edges are used by one frame; the held flag and the position stay until the next feed (a
    // mouse hovering stays "over" what is under it).
    void FeedPointer(const PointerState& pointer);
    const PointerState& Pointer() const { return _pointer; }
    EventSystem& Events() { return _events; }

    void BeginFrame() override;
    void Render() override;
    void SceneUnloading(Scene&) override { _events.Reset(); }

    // Refreshes every rectangle under the enabled canvases, parents first, and tells the
    // graphics whose rectangle changed.
    static void Layout(Scene& scene);

private:
    PointerState _pointer;
    bool _fed = false;
    EventSystem _events;
};

// Registers every UI component type for scene files and Instantiate.
void RegisterUIComponents();
