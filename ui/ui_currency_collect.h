// Flies one coin picture: a hop to a random point above and beside its start, a
// short pause, then the flight to the target; the coin then destroys itself, or
// goes back to its effect's pool.
#pragma once

#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"
#include "engine/tween/tween.h"

class UICurrencyCollect final : public Component {
    TARVO_COMPONENT("UICurrencyCollect")
public:
    float t1 = 0.6f;  // seconds of the hop (the coin effect sets it)
    float t2 = 0.2f;  // seconds of the flight to the target (the coin effect sets it)
    Vec3 _startPos1;  // world position when the flight was built
    Vec3 _endPos;     // the target's world position then
    std::vector<Vec3> _v_middle = std::vector<Vec3>(1);  // the hop's waypoint
    std::vector<Vec3> _v_end = std::vector<Vec3>(1);     // the flight's waypoint
    // Set by a coin effect that reuses its coins: a landed coin is deactivated for the next
    // burst instead of destroyed.
    bool backToPool = false;

    void Reflect(FieldVisitor& v) override;
    void OnDestroy() override;

    // The hop takes 0.2 x mTime seconds and the flight 0.4 x mTime.
    void SetFlyParam(float mTime);
    // Builds and starts this coin's flight to `target`.
    void InitAnimation(Transform& target);
    // Ends the flight where the coin is, without landing.
    void StopFlight();

private:
    // Moves the coin for `seconds` into the flight; lands it once the flight's time is up.
    void Fly(float seconds);
    void Land();

    struct Leg {
        float at = 0;       // seconds into the flight at which the leg starts
        float seconds = 0;  // its length
        Vec3 from;          // where the coin was when the leg started
        bool started = false;
        bool ended = false;
    };
    Leg _legs[2];
    float _landAt = 0;  // seconds into the flight
    bool _landed = false;
    Tween _flight;
};
