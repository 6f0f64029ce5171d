// The follow camera: the catch-up step toward the courier plus a lead along its travel (with
// the view tilted on past overhead while riding down the screen), and the spring arm that
// lifts the view over buildings in the way.
#include "ui/camera_follow.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/scene/layers.h"
#include "engine/time/frame_clock.h"
#include "ui/player_full_control.h"
#include "ui/scene_lookup.h"
#include "ui/widget_hooks.h"

namespace {
constexpr float Degrees = 180.0f / float(M_PI);
constexpr int ArmSamples = 6;  // arm angles tried between none and the most, each step
// World units the buildings are gathered beyond the lines of a step, so that the next steps'
// lines, a little farther on, are mostly tested against the same gathering.
constexpr float SpareReach = 4;
}  // namespace

void CameraFollow::Reflect(FieldVisitor& v) {
    v.Field("target", target);
    v.Field("speed", speed);
    v.Field("offset", offset);
    v.Field("leadAcross", leadAcross);
    v.Field("leadUp", leadUp);
    v.Field("leadDown", leadDown);
    v.Field("fullSpeed", fullSpeed);
    v.Field("leadResponse", leadResponse);
    v.Field("leadMaxAcceleration", leadMaxAcceleration);
    v.Field("tallScreenDistance", tallScreenDistance);
    v.Field("tallLeadAcross", tallLeadAcross);
    v.Field("tallLeadUp", tallLeadUp);
    v.Field("tallLeadDown", tallLeadDown);
    v.Field("downTilt", downTilt, FieldRange::NonNegative);
    v.Field("downReach", downReach, FieldRange::Positive);
    v.Field("armMaxDegrees", armMaxDegrees);
    v.Field("armRiseRate", armRiseRate);
    v.Field("armFallRate", armFallRate);
    v.Field("aimHeight", aimHeight);
    v.Field("roofReach", roofReach);
}

void CameraFollow::Awake() {
    SingletonMono<CameraFollow>::Awake();
    InstallWidgetHooks();
}

void CameraFollow::Start() {
    target = FindNamed(Node(), "Player").GetTransform();
    offset = GetTransform().Position() - target->Position();
    if (auto* drive = target->Node().GetComponent<Player_FullControl>())
        fullSpeed = drive->movementSpeed;
    _baseRotation = GetTransform().Rotation();
    _basePitch = GetTransform().EulerAngles().x;
    if (_basePitch > 180) _basePitch -= 360;
}

bool CameraFollow::Tall() const {
    auto* cam = Node().GetComponent<Camera>();
    return cam && cam->Aspect() < 1;
}

Vec3 CameraFollow::TrailingOffset() const {
    Vec3 o = offset * _reach;
    return Tall() ? o * tallScreenDistance : o;
}

Vec3 CameraFollow::ScaledOffset(float armDegrees) const {
    return Swing::Of(TrailingOffset(), _tilt).At(armDegrees);
}

// The swing turns the offset up about the courier, in the camera's vertical plane.
CameraFollow::Swing CameraFollow::Swing::Of(Vec3 o, float tilt) {
    return {o, std::sqrt(o.y * o.y + o.z * o.z), std::atan2(o.y, -o.z) * Degrees, tilt};
}

// The arm and the riding-down tilt both swing the view up: the higher one holds. The arm goes
// as far as overhead, the tilt on past it.
Vec3 CameraFollow::Swing::At(float armDegrees) const {
    float swing = std::max(armDegrees, tilt);
    if (swing <= 0) return offset;
    float raised = std::min(elevation + swing, std::max(90.0f, elevation + tilt)) / Degrees;
    return {offset.x, reach * std::sin(raised), -reach * std::cos(raised)};
}

Vec3 CameraFollow::Goal(float armDegrees) const {
    return target->Position() + ScaledOffset(armDegrees) + _lead;
}

bool CameraFollow::Blocked(Vec3 eye) const {
    // Two points of the courier: its middle and near its wheels; and the line once more
    // lowered by what roofs carry above their boxes, which makes the boxes that much taller.
    Vec3 lower{0, roofReach, 0};
    Vec3 courier = target->Position();
    // The buildings near the view were gathered by UpdateArm, and the lines are tested only
    // when one stands near them; a line outside the gathering is asked of the world.
    float top = std::max({eye.y, courier.y + aimHeight, courier.y + 0.2f});
    float bottom = std::min({eye.y, courier.y + aimHeight, courier.y + 0.2f});
    Vec3 lo{std::min(eye.x, courier.x), std::min(bottom, bottom - roofReach),
            std::min(eye.z, courier.z)};
    Vec3 hi{std::max(eye.x, courier.x), std::max(top, top - roofReach), std::max(eye.z, courier.z)};
    if (!_walls.MayMeet(lo, hi)) return false;
    for (float up : {aimHeight, 0.2f})
        for (Vec3 drop : {Vec3{}, lower}) {
            Vec3 aim = courier + Vec3{0, up, 0};
            _walls.OnSegment(_onTheLine, eye - drop, aim - drop);
            for (Collider* c : _onTheLine)
                if (c->Node().tag == "Wall" && &c->Node() != &target->Node()) return true;
        }
    return false;
}

// The lead heads for a point ahead of the courier (scaled by how fast it goes, so it eases back
// when the courier stops) on a critically damped spring whose acceleration is capped: turns and
// U-turns swing the view over rather than jerk it.
void CameraFollow::UpdateLead(float dt) {
    Vec3 now = target->Position();
    Vec3 velocity;
    if (_haveLast && dt > 0) {
        velocity = (now - _lastTarget) / dt;
        velocity.y = 0;
        // A jump (a level reset moving the courier home) is no travel.
        if (velocity.Length() > 3 * std::max(fullSpeed, 1.0f)) velocity = {};
    }
    _lastTarget = now;
    _haveLast = true;
    float moving = velocity.Length();
    if (moving > 0.05f * std::max(fullSpeed, 1.0f)) _heading = velocity / moving;
    float share = fullSpeed > 0 ? std::min(moving / fullSpeed, 1.0f) : 0;
    bool tall = Tall();
    auto pick = [tall](float wide, float tallOne) { return tall && tallOne >= 0 ? tallOne : wide; };
    float across = pick(leadAcross, tallLeadAcross);
    float along = _heading.z > 0 ? pick(leadUp, tallLeadUp) : pick(leadDown, tallLeadDown);
    Vec3 wanted{_heading.x * across, 0, _heading.z * along};
    wanted = wanted * share;
    // The catch-up step trails a moving goal by velocity / speed; the lead makes that up too.
    if (speed > 0 && (leadAcross > 0 || leadUp > 0 || leadDown > 0))
        wanted = wanted + velocity / speed;

    float w = leadResponse;
    Vec3 accel = (wanted - _lead) * (w * w) - _leadVelocity * (2 * w);
    float a = accel.Length();
    if (a > leadMaxAcceleration && a > 0) accel = accel * (leadMaxAcceleration / a);
    _leadVelocity = _leadVelocity + accel * dt;
    _lead = _lead + _leadVelocity * dt;
}

// The riding-down form follows the lead itself, so the tilt, the reach and the bike's place on
// the screen always belong together, and they swing as smoothly as the lead does: the share
// eases in and out (no step in the tilt's rate where it starts or ends), and the camera draws
// back only near the end, once the bike sits high on the screen, where standing farther off
// does not make it smaller than it was.
void CameraFollow::UpdateRideDown() {
    float share = 0;
    if (leadDown > 0 && !Tall()) share = std::clamp(-_lead.z / leadDown, 0.0f, 1.0f);
    // The lead's spring only nears its rest: the last ten-thousandth of the way (under a
    // hundredth of a degree) is skipped, so a stopped courier gets the scene's very view back.
    if (share < 1e-4f) share = 0;
    _rideDown = share;
    float eased = share * share * (3 - 2 * share);
    // Short of the picture's bottom edge reaching the horizon, where the sky would show.
    auto* cam = Node().GetComponent<Camera>();
    float halfView = cam ? cam->fieldOfView / 2 : 30;
    float most = std::max(0.0f, 175.0f - halfView - _basePitch);
    _tilt = std::min(downTilt, most) * eased;
    _reach = 1 + (downReach - 1) * eased * eased * eased;
}

// The arm rises to the lowest angle (of a few tried) from which the courier is in sight, fast,
// and comes down again slowly once a lower one has been clear for a moment.
void CameraFollow::UpdateArm(float dt) {
    float most = std::clamp(std::min(armMaxDegrees, 90.0f - _basePitch), 0.0f, 90.0f);
    if (most <= 0) return;
    // The places tried are Goal at each sample angle, the trailing offset worked out once.
    Vec3 courier = target->Position();
    Swing swing = Swing::Of(TrailingOffset(), _tilt);
    auto eye = [&](int i) { return courier + swing.At(most * float(i) / ArmSamples) + _lead; };
    Vec3 here = GetTransform().Position();
    // Every line this step may test runs between one of them or where the camera stands and
    // the courier's two points, each also lowered by the roofs' reach: the buildings around
    // them are gathered once for all of those lines. The arm swings an eye above the courier
    // up and in toward overhead, so the lowest and the highest place bound the others (a line
    // from anywhere else is asked of the world).
    Vec3 lo = here, hi = here;
    auto reach = [&](Vec3 p) {
        for (Vec3 q : {p, p - Vec3{0, roofReach, 0}}) {
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
        }
    };
    reach(here);
    Vec3 lowest = eye(0);
    reach(lowest);
    reach(eye(ArmSamples));
    reach(courier + Vec3{0, aimHeight, 0});
    reach(courier + Vec3{0, 0.2f, 0});
    // Nothing moves while the places are tried: the world is brought up to date once.
    PhysicsWorld::QueryBatch batch;
    _walls.Gather(
        lo, hi, Layers::AllMask, TriggerQuery::Ignore,
        [](const Collider& c) { return c.Node().tag == "Wall"; }, SpareReach);

    float wanted = most;
    for (int i = 0; i <= ArmSamples; ++i)
        if (!Blocked(i == 0 ? lowest : eye(i))) {
            wanted = most * float(i) / ArmSamples;
            break;
        }
    // The camera trails its goal: while it is still blocked where it stands, keep rising.
    if (Blocked(here)) wanted = std::max(wanted, std::min(most, _arm + 1));
    if (wanted > _arm) {
        _arm = std::min(wanted, _arm + armRiseRate * dt);
        _clearFor = 0;
    } else if (wanted < _arm) {
        _clearFor += dt;
        if (_clearFor > 0.5f) _arm = std::max(wanted, _arm - armFallRate * dt);
    }
}

void CameraFollow::FixedUpdate() {
    float dt = Time::DeltaTime();
    UpdateLead(dt);
    UpdateRideDown();
    UpdateArm(dt);
    float t = std::clamp(speed * dt, 0.0f, 1.0f);
    Transform& self = GetTransform();
    Vec3 position = self.Position();
    self.SetPosition(position + (Goal(_arm) - position) * t);
    // The scene's rotation stays while nothing swings the view; a swing pitches it with it.
    float swing = std::max(_arm, _tilt);
    if (swing != _swung || swing > 0)
        self.SetRotation(Quat::AngleAxis(swing, Vec3{1, 0, 0}) * _baseRotation);
    _swung = swing;
}
