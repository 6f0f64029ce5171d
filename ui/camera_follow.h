// Trails the courier at the offset the scene placed the camera at, looking ahead of it in its
// direction of travel (riding toward the camera the view tilts on past overhead to look down
// the street ahead), and keeps it in sight: when a building stands between the camera and the
// motorbike the camera swings up toward overhead (a spring arm) until the view is clear.
#pragma once

#include <vector>

#include "core/tessel/singleton_mono.h"
#include "engine/physics/segment_shortlist.h"
#include "engine/scene/scene_node.h"

class Collider;

class CameraFollow final : public SingletonMono<CameraFollow> {
    TARVO_COMPONENT("CameraFollow")
public:
    Ref<Transform> target;  // the node named "Player", found at start
    float speed = 5;        // catch-up rate per second
    Vec3 offset;            // camera position minus target position, taken at start

    // Look-ahead: how far (world units) the view leads the courier at full speed, by the
    // screen direction it rides in. Riding across the screen needs the most: the picture is
    // widest there. 0 keeps the plain trailing camera.
    float leadAcross = 0;
    float leadUp = 0;           // riding toward +z, the top of the screen
    float leadDown = 0;         // riding toward -z, toward the camera
    float fullSpeed = 5;        // world units per second; the courier's own speed when it has one
    float leadResponse = 2.2f;  // rad/s of the lead's critically damped spring
    float leadMaxAcceleration = 45;  // world units per second squared the lead may change at
    // On a screen taller than wide the camera stands this much farther off, so the narrow
    // picture still shows the street ahead (the lead stays: the picture is no wider).
    float tallScreenDistance = 1;
    // The leads on a tall screen, each below 0 for the wide screen's: the tall picture is
    // narrow across and long up and down, so it leads less across and far more down it.
    float tallLeadAcross = -1;
    float tallLeadUp = -1;
    float tallLeadDown = -1;
    // Riding toward the camera on a wide screen the street ahead runs toward the picture's
    // bottom edge, where a view tilted the usual way shows the least ground. So, as far as the
    // lead has swung down, the view tilts by up to downTilt degrees about the courier, on past
    // overhead to look down the street it rides along (the picture's top stays toward +z, so
    // the stick still drives as it did), and stands downReach times as far off, which keeps the
    // bike, high on the screen at the lead, as long as before. 0 (and 1) keep the trailing view.
    float downTilt = 0;   // degrees
    float downReach = 1;  // times the offset's length
    // Spring arm: degrees the camera may swing up from its scene pitch, and how fast.
    float armMaxDegrees = 0;
    float armRiseRate = 90;  // degrees per second
    float armFallRate = 25;  // degrees per second, once the view has been clear for a moment
    float aimHeight = 0.8f;  // world units above the target's origin the view must reach
    // World units buildings' drawn tops (parapets, tanks, roof boxes) reach above their boxes.
    float roofReach = 5;

    void Reflect(FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    // The lead now (world units, added to the trailing goal).
    Vec3 Lead() const { return _lead; }
    // Degrees the spring arm has swung up.
    float ArmDegrees() const { return _arm; }
    // How far the view has gone over to its riding-down form, 0 to 1, and the degrees it
    // tilts by for it.
    float RideDown() const { return _rideDown; }
    float TiltDegrees() const { return _tilt; }
    // The camera place the follow step heads for with the arm at `armDegrees`.
    Vec3 Goal(float armDegrees) const;
    // Whether a building stands on the line from `eye` to the courier.
    bool Blocked(Vec3 eye) const;

private:
    void UpdateLead(float dt);
    void UpdateRideDown();
    void UpdateArm(float dt);
    Vec3 ScaledOffset(float armDegrees) const;
    // The trailing offset before any swing: the scene's, drawn back riding down, farther off
    // on a tall screen.
    Vec3 TrailingOffset() const;
    bool Tall() const;
    // A trailing offset and where the arm (or the riding-down tilt) swings it from, worked out
    // once for many angles.
    struct Swing {
        Vec3 offset;
        float reach, elevation;  // world units from the courier; degrees above the horizon
        float tilt;              // degrees the riding-down view swings it by, on past overhead
        static Swing Of(Vec3 offset, float tilt);
        Vec3 At(float armDegrees) const;  // the offset swung up by the arm or the tilt
    };

    Vec3 _lead, _leadVelocity;
    Vec3 _lastTarget;
    bool _haveLast = false;
    Vec3 _heading{0, 0, 1};
    float _arm = 0;
    float _rideDown = 0, _tilt = 0, _reach = 1;
    float _swung = 0;     // degrees the view was last pitched by, above the scene's
    float _clearFor = 0;  // seconds the view has been clear at a lower arm
    Quat _baseRotation;
    float _basePitch = 0;  // degrees, from the scene
    mutable std::vector<Collider*> _onTheLine;
    mutable SegmentShortlist _walls;  // what stands near the lines tested this step
};
