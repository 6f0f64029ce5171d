// The map panel: shown while a level is played, with an arrow toward the place
// to drive to next when that place is far away.
#pragma once

#include "core/events/event_args.h"
#include "core/tessel/singleton_mono.h"
#include "engine/scene/transform.h"

namespace Logic {

class MapViewUI final : public SingletonMono<MapViewUI> {
    TARVO_COMPONENT("Logic::MapViewUI")
public:
    Ref<Transform>
        transTargetDir;  // set in the scene: the arrow, drawn pointing down at rotation 0

    void Reflect(FieldVisitor& v) override;

    // Registers the handlers, then hides the panel until a level starts.
    void OnInit();
    void OnGameStart(const Core::EventArgs&);
    void OnGameWin(const Core::EventArgs&);
    void OnGameFail(const Core::EventArgs&);

    // The arrow step: toward the waiting buyer while carrying, else toward the first
    // busy shop; hidden within 200 units; unchanged when there is no target.
    void FixedUpdate() override;
    // The same step once more before drawing: an order placed after this frame's
    // physics steps (a credit's next order) is pointed at in the same frame.
    void LateUpdate() override;
    // The place to drive to now: the first waiting buyer while carrying, else the
    // first busy shop; null when there is none.
    const Transform* CurrentTarget() const;
};

}  // namespace Logic
