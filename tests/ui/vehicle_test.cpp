// Driving the courier's motorbike with the floating stick: absolute steering at
// full speed, turning at a capped rate, walls refusing moves ahead of the facing,
// the motor sound while the stick is held and a stop on release; and the follow
// camera trailing it.
#include <cmath>
#include <cstdio>

#include "engine/input/input_module.h"
#include "engine/input/programmatic_input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_module.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "tests/engine/vec_near.h"
#include "tests/ui/presentation_fixture.h"
#include "ui/camera_follow.h"
#include "ui/player_full_control.h"
#include "ui/wall_fader.h"

namespace PresentationTest {
namespace {

constexpr float Step = FrameClock::FixedDeltaTime;  // one physics step per frame

struct Vehicle : PresentationFixture {
    PhysicsModule& physics = engine.AddModule(std::make_unique<PhysicsModule>());
    InputModule& input =
        engine.AddModule(std::make_unique<InputModule>(std::make_unique<ProgrammaticInput>()));
    AudioManager* audioMgr = nullptr;
    GameFloatingJoystick* stick = nullptr;
    RectTransform* background = nullptr;
    SceneNode* bike = nullptr;
    Player_FullControl* drive = nullptr;
    Rigidbody* body = nullptr;

    void SetUp() override {
        audioMgr = MakeAudio();
        SceneNode* canvas = MakeCanvas();
        // The stick's area is the left half of the screen; its background has a radius of
        // 100 units.
        SceneNode* area = Node("Joystick", canvas);
        auto* areaRect = area->AddComponent<RectTransform>();
        areaRect->anchorMin = {0, 0};
        areaRect->anchorMax = {0.5f, 1};
        areaRect->sizeDelta = {0, 0};
        area->AddComponent<Image>()->color = {1, 1, 1, 0};
        SceneNode* bg = Node("Background", area);
        background = bg->AddComponent<RectTransform>();
        background->anchorMin = background->anchorMax = {0, 0};
        background->sizeDelta = {200, 200};
        background->SetAnchoredPosition({150, 150});
        bg->AddComponent<Image>()->raycastTarget = false;
        SceneNode* handle = Node("Handle", bg);
        handle->AddComponent<RectTransform>()->sizeDelta = {80, 80};
        stick = area->AddComponent<GameFloatingJoystick>();
        stick->background = background;
        stick->handle = handle->GetComponent<RectTransform>();

        bike = Node("Player");
        bike->GetTransform().SetPosition({0, 0.5f, 0});
        auto* box = bike->AddComponent<BoxCollider>();
        box->size = {0.8f, 1, 1.6f};
        body = bike->AddComponent<Rigidbody>();
        body->useGravity = false;
        body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
        drive = bike->AddComponent<Player_FullControl>();
        drive->joystick = stick;
        Steps(1);
    }

    void Steps(int n) { engine.RunFrames(n, Step); }
    ProgrammaticInput& Source() { return *input.SourceAs<ProgrammaticInput>(); }
    void Hold(std::optional<Vec2> deflection) { Source().SetStick(deflection); }
    // The pointer pressed (or released) at `at` for one frame, through the input module.
    void Pointer(bool down, Vec2 at) {
        Source().SetPointer(down, at);
        Steps(1);
    }
    Vec3 Position() { return bike->GetTransform().Position(); }
    Vec3 Facing() { return bike->GetTransform().Forward(); }
    SceneNode* Block(const std::string& name, Vec3 at, Vec3 size, const std::string& tag,
                     bool trigger = false) {
        SceneNode* n = Node(name);
        n->tag = tag;
        n->GetTransform().SetPosition(at);
        auto* c = n->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return n;
    }
};

TEST_F(Vehicle, AtRestTheBikeNeitherTurnsNorMoves) {
    Vec3 start = Position();
    Quat facing = bike->GetTransform().Rotation();
    Steps(50);
    ExpectNear(Position(), start);
    EXPECT_TRUE(bike->GetTransform().Rotation() == facing);
    EXPECT_EQ(drive->playerInput, Vec3(0, 0, 0));
}

TEST_F(Vehicle, AnyDeflectionDrivesAtFullSpeedAlongTheStick) {
    struct Case {
        Vec2 stick;
        Vec3 dir;
    };
    const float d = std::sqrt(0.5f);
    const Case cases[] = {{{0, 1}, {0, 0, 1}},     // up: world +z
                          {{0.2f, 0}, {1, 0, 0}},  // a little right: world +x, full speed
                          {{-0.3f, -0.3f}, {-d, 0, -d}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stick.x << "," << c.stick.y);
        Hold(c.stick);
        Steps(20);  // turned round by now
        ExpectNear(Facing(), c.dir);
        Vec3 before = Position();
        Steps(10);
        ExpectNear(Position() - before, c.dir * (drive->movementSpeed * 10 * Step), 1e-2f);
        EXPECT_NEAR(drive->playerInput.x, c.stick.x, 1e-6);
        EXPECT_NEAR(drive->playerInput.z, c.stick.y, 1e-6);
    }
}

TEST_F(Vehicle, AFullReversalTakesOneHundredEightyOverTheTurnSpeed) {
    Hold(Vec2{0, 1});
    Steps(5);
    ExpectNear(Facing(), {0, 0, 1});
    Hold(Vec2{0, -1});
    // 1000 degrees per second: 20 degrees a step, 9 steps (0.18 s) for the half turn.
    Steps(1);  // the stick reads the new deflection
    Vec3 z0 = Position();
    int turning = 1;
    while (Vec3::Dot(Facing(), {0, 0, -1}) < 0.99999f && turning < 20) {
        Steps(1);
        ++turning;
    }
    EXPECT_EQ(turning, 9);
    // It kept moving along the stick all the while.
    EXPECT_NEAR(Position().z - z0.z, -(turning - 1) * drive->movementSpeed * Step, 1e-2f);
}

TEST_F(Vehicle, AWallJustAheadOfTheFacingRefusesTheMove) {
    // The bike faces +z; the ray reaches one step's travel (0.1) plus 2.5.
    struct Case {
        const char* what;
        float wallFace;  // distance of the wall's near face ahead of the bike
        const char* tag;
        bool nearerTrigger;
        bool moves;
    };
    const Case cases[] = {
        {"wall within reach", 2.55f, "Wall", false, false},
        {"wall beyond reach", 2.7f, "Wall", false, true},
        {"another tag", 2.55f, "Untagged", false, true},
        {"a trigger nearer than the wall", 2.55f, "Wall", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bike->GetTransform().SetPosition({0, 0.5f, 0});
        bike->GetTransform().SetRotation(Quat::Identity());
        Hold(std::nullopt);
        Steps(1);
        SceneNode* wall = Block("Wall", {0, 0.5f, c.wallFace + 0.5f}, {10, 2, 1}, c.tag);
        SceneNode* shop =
            c.nearerTrigger ? Block("Shop", {0, 0.5f, 1.5f}, {1, 1, 1}, "Untagged", true) : nullptr;
        Hold(Vec2{0, 1});
        Steps(1);
        float z = Position().z;
        Steps(1);
        if (c.moves)
            EXPECT_NEAR(Position().z - z, 0.1f, 1e-3f);
        else
            EXPECT_NEAR(Position().z - z, 0.0f, 1e-4f);
        S().Destroy(wall);
        if (shop) S().Destroy(shop);
        Hold(std::nullopt);
        Steps(1);
    }
}

TEST_F(Vehicle, TurningAwayFromAWallFreesTheBike) {
    Block("Wall", {0, 0.5f, 2.5f}, {40, 2, 1}, "Wall");
    Hold(Vec2{0, 1});
    Steps(10);
    EXPECT_NEAR(Position().z, 0, 1e-3f);
    Hold(Vec2{1, 0});
    Steps(20);
    ExpectNear(Facing(), {1, 0, 0});
    EXPECT_GT(Position().x, 1.0f);
}

TEST_F(Vehicle, TheStickPlaysTheMotorWhileHeldAndReleaseStopsTheBike) {
    EXPECT_TRUE(background->Node().ActiveSelf());  // not hidden at start
    Pointer(true, {300, 200});
    EXPECT_TRUE(stick->Held());
    Vec2 centre = background->ScreenCenter();
    EXPECT_NEAR(centre.x, 300, 1e-3);
    EXPECT_NEAR(centre.y, 200, 1e-3);
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"moto"});
    EXPECT_TRUE(audioMgr->effectSource->loop);

    // A collision's push, say: the stick at its centre does not move the bike.
    body->SetVelocity({3, 0, 0});
    Steps(5);
    EXPECT_GT(Position().x, 0.1f);
    Pointer(false, {300, 200});
    EXPECT_FALSE(stick->Held());
    EXPECT_EQ(body->Velocity(), Vec3(0, 0, 0));
    float x = Position().x;
    Steps(5);
    EXPECT_NEAR(Position().x, x, 1e-4f);
    EXPECT_TRUE(Sounding("Effects").empty());
    EXPECT_TRUE(background->Node().ActiveSelf());  // stays where the press put it
}

TEST_F(Vehicle, WithSoundsOffPressingPlaysNothingButReleaseStillStopsTheEffects) {
    audioMgr->soundOn = false;
    audioMgr->effectSource->SetClip(audio.Clips().Get("coin"));
    audioMgr->effectSource->Play();  // a coin effect already playing
    Pointer(true, {300, 200});
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"coin"});
    Pointer(false, {300, 200});
    EXPECT_TRUE(Sounding("Effects").empty());
}

TEST_F(Vehicle, AScriptedDeflectionHoldsTheStickLikeAFinger) {
    Hold(Vec2{0.6f, 0.8f});
    Steps(1);
    EXPECT_TRUE(stick->Held());
    EXPECT_NEAR(stick->Horizontal(), 0.6f, 1e-6);
    EXPECT_NEAR(stick->Vertical(), 0.8f, 1e-6);
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"moto"});
    Hold(Vec2{3, 4});  // longer than 1: scaled down
    Steps(1);
    EXPECT_NEAR(stick->Horizontal(), 0.6f, 1e-6);
    int motoStarts = 0;
    for (const auto& c : backend.CallsOn("/Audio/Effects")) motoStarts += c.call == "Play";
    EXPECT_EQ(motoStarts, 1);

    body->SetVelocity({0, 0, 2});
    Hold(std::nullopt);
    Steps(1);
    EXPECT_FALSE(stick->Held());
    EXPECT_EQ(stick->Horizontal(), 0);
    EXPECT_EQ(body->Velocity(), Vec3(0, 0, 0));
    EXPECT_TRUE(Sounding("Effects").empty());
}

TEST_F(Vehicle, TheCameraTrailsTheBikeAtItsSceneOffset) {
    SceneNode* cam = Node("Camera");
    cam->GetTransform().SetPosition({0, 10.5f, -8});
    cam->GetTransform().SetEulerAngles({45, 0, 0});
    auto* follow = cam->AddComponent<CameraFollow>();
    Quat rotation = cam->GetTransform().Rotation();
    Steps(1);
    EXPECT_EQ(CameraFollow::Ins.Get(), follow);
    EXPECT_EQ(follow->target.Get(), &bike->GetTransform());
    ExpectNear(follow->offset, {0, 10, -8});

    bike->GetTransform().SetPosition({10, 0.5f, 0});  // a reset moving the bike away
    Vec3 before = cam->GetTransform().Position();
    Steps(1);
    Vec3 goal = Vec3{10, 0.5f, 0} + follow->offset;
    // Catch-up of speed x dt = 5 x 0.02 = 0.1 of the way each step.
    ExpectNear(cam->GetTransform().Position(), before + (goal - before) * 0.1f);
    Steps(200);
    ExpectNear(cam->GetTransform().Position(), goal, 1e-3f);
    EXPECT_TRUE(cam->GetTransform().Rotation() == rotation);

    follow->speed = 50;  // speed x dt = 1: snaps
    bike->GetTransform().SetPosition({-4, 0.5f, 7});
    Steps(1);
    ExpectNear(cam->GetTransform().Position(), Vec3{-4, 0.5f, 7} + follow->offset);
}

// The arrow keys and WASD drive through the same step as the stick, absolutely,
// while the stick is shown; letting go stops the motorbike at once. With the
// stick hidden (splash, intro) the keys do nothing.
TEST_F(Vehicle, TheKeysDriveLikeTheStickWhileItIsShown) {
    struct Case {
        std::vector<const char*> keys;
        Vec3 heading;
    };
    const float d = std::sqrt(0.5f);
    const Case cases[] = {
        {{"up"}, {0, 0, 1}},
        {{"d"}, {1, 0, 0}},
        {{"s"}, {0, 0, -1}},
        {{"left", "w"}, {-d, 0, d}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys[0]);
        bike->GetTransform().SetPosition({0, 0.5f, 0});
        for (const char* key : c.keys) Source().SetKey(key, true);
        Steps(50);  // a second of driving at 5 units a second
        Vec3 moved = Position() - Vec3{0, 0.5f, 0};
        EXPECT_NEAR(moved.Length(), 5 * 49 * Step, 0.3f);
        ExpectNear(moved.Normalized(), c.heading, 0.02f);
        body->SetVelocity({3, 0, 3});  // as a collision might
        for (const char* key : c.keys) Source().SetKey(key, false);
        Steps(2);
        ExpectNear(body->Velocity(), {0, 0, 0});
    }

    stick->Node().SetActive(false);
    Vec3 before = Position();
    Source().SetKey("up", true);
    Steps(20);
    ExpectNear(Position(), before);
}

// Buildings between the camera and the motorbike are drawn see-through and put
// back once the view is clear; other blocks and non-walls are left alone.
TEST_F(Vehicle, BuildingsBetweenTheCameraAndTheBikeFadeAndComeBack) {
    SceneNode* cam = Node("Camera");
    cam->GetTransform().SetPosition({0, 20, -14});
    auto* fader = cam->AddComponent<WallFader>();
    auto building = [&](const std::string& name, Vec3 at, const std::string& tag) {
        SceneNode* n = Block(name, at, {6, 12, 4}, tag);
        n->AddComponent<MeshRenderer>();
        return n->GetComponent<MeshRenderer>();
    };
    MeshRenderer* between = building("Between", {0, 6, -7}, "Wall");
    MeshRenderer* aside = building("Aside", {30, 6, -7}, "Wall");
    MeshRenderer* decor = building("Decor", {0, 6, -9}, "Untagged");
    Steps(1);
    EXPECT_EQ(fader->FadedNames(), std::vector<std::string>{"Between"});
    EXPECT_FLOAT_EQ(between->opacity, fader->fadedOpacity);
    EXPECT_FLOAT_EQ(aside->opacity, 1);
    EXPECT_FLOAT_EQ(decor->opacity, 1);
    EXPECT_TRUE(fader->IsFaded(between->Node()));

    bike->GetTransform().SetPosition({30, 0.5f, 10});  // Aside is not on the new line either
    cam->GetTransform().SetPosition({30, 20, -4});
    Steps(1);
    EXPECT_TRUE(fader->FadedNames().empty());
    EXPECT_FLOAT_EQ(between->opacity, 1);
}

// The view leads the bike along its travel, by the lead of the screen direction it
// rides in (plus what the catch-up step trails by), and eases back once it stops.
TEST_F(Vehicle, TheViewLeadsTheBikeAlongItsTravelAndEasesBackWhenItStops) {
    SceneNode* cam = Node("Camera");
    cam->GetTransform().SetPosition({0, 10.5f, -8});
    auto* follow = cam->AddComponent<CameraFollow>();
    follow->leadAcross = 10;
    follow->leadUp = 4;
    follow->leadDown = 2;
    Steps(1);
    EXPECT_FLOAT_EQ(follow->fullSpeed, drive->movementSpeed);
    struct Case {
        Vec2 stick;
        Vec3 lead;  // at full speed
    };
    const Case cases[] = {{{1, 0}, {10, 0, 0}}, {{0, 1}, {0, 0, 4}}, {{0, -1}, {0, 0, -2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stick.x << "," << c.stick.y);
        Hold(c.stick);
        Steps(250);  // five seconds: the lead's spring has settled
        Vec3 travel = Vec3{c.stick.x, 0, c.stick.y} * drive->movementSpeed;
        ExpectNear(follow->Lead(), c.lead + travel / follow->speed, 0.05f);
        // The camera trails its goal by what the lead made up: it stands the lead ahead.
        ExpectNear(cam->GetTransform().Position(), Position() + follow->offset + c.lead, 0.2f);
        Hold(std::nullopt);
        Steps(250);
        ExpectNear(follow->Lead(), {0, 0, 0}, 0.05f);
    }
}

// A U-turn swings the lead over to the other side without a jerk: its acceleration never
// passes the cap, and the camera's own stays within what the catch-up step and the cap give.
TEST_F(Vehicle, AUTurnSwingsTheViewOverWithBoundedAcceleration) {
    SceneNode* cam = Node("Camera");
    cam->GetTransform().SetPosition({0, 10.5f, -8});
    auto* follow = cam->AddComponent<CameraFollow>();
    follow->leadAcross = 12;
    follow->leadMaxAcceleration = 20;
    Hold(Vec2{1, 0});
    Steps(250);
    EXPECT_GT(follow->Lead().x, 11);
    Hold(Vec2{-1, 0});
    Vec3 lead[3] = {follow->Lead(), follow->Lead(), follow->Lead()};
    float most = 0;
    for (int i = 0; i < 300; ++i) {
        Steps(1);
        lead[0] = lead[1];
        lead[1] = lead[2];
        lead[2] = follow->Lead();
        if (i < 2) continue;
        Vec3 accel = (lead[2] - lead[1] * 2 + lead[0]) / (Step * Step);
        most = std::max(most, accel.Length());
    }
    EXPECT_LE(most, follow->leadMaxAcceleration * 1.01f);
    EXPECT_GT(most, follow->leadMaxAcceleration * 0.5f);  // the cap was what held it
    EXPECT_LT(follow->Lead().x, -11);
}

// The city's follow camera, with the riding-down view: the bike at the city's speed.
struct RideDownCamera {
    SceneNode* node;
    CameraFollow* follow;
    Camera* camera;
    Quat sceneRotation;
};

RideDownCamera MakeRideDownCamera(Vehicle& v) {
    v.drive->movementSpeed = 28;
    SceneNode* cam = v.Node("Camera");
    cam->GetTransform().SetPosition(v.Position() + Vec3{0, 23, -23});
    cam->GetTransform().SetEulerAngles({45, 0, 0});
    auto* camera = cam->AddComponent<Camera>();
    auto* follow = cam->AddComponent<CameraFollow>();
    follow->speed = 20;
    follow->leadAcross = 31;
    follow->leadUp = 12;
    follow->leadDown = 18.5f;
    follow->leadResponse = 4;
    follow->leadMaxAcceleration = 100;
    follow->downTilt = 80;
    follow->downReach = 1.4f;
    follow->tallScreenDistance = 3.3f;
    follow->tallLeadAcross = 32.4f;
    follow->tallLeadUp = 14;
    follow->tallLeadDown = 40;
    return {cam, follow, camera, cam->GetTransform().Rotation()};
}

// Degrees the camera looks down from level, on past 90 once it tilts beyond overhead.
float PitchOf(const Transform& t) {
    Vec3 f = t.Forward();
    return std::atan2(-f.y, f.z) * 180.0f / float(M_PI);
}

// Riding toward the camera the view tilts on past overhead, to look down the street ahead,
// and stands farther off, with the bike high in the picture; riding up or across it keeps the
// scene's pitch, once the bike stops it comes back to exactly the scene's view, and a tall
// picture (which already sees far down its length) keeps the trailing view.
TEST_F(Vehicle, RidingDownTheScreenTiltsTheViewOnPastOverheadAndBack) {
    RideDownCamera c = MakeRideDownCamera(*this);
    Steps(1);
    struct Case {
        const char* name;
        Vec2 stick;
        int width, height;
        float pitch;  // degrees, once settled
    };
    const Case cases[] = {{"down", {0, -1}, 1280, 720, 125},
                          {"up", {0, 1}, 1280, 720, 45},
                          {"across", {1, 0}, 1280, 720, 45},
                          {"down, tall", {0, -1}, 720, 1280, 45}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Screen::SetSize(k.width, k.height);
        Hold(k.stick);
        Steps(250);
        EXPECT_NEAR(PitchOf(c.node->GetTransform()), k.pitch, 0.01f);
        Vec3 seen = c.camera->WorldToViewportPoint(Position());
        EXPECT_GT(seen.z, 0);
        EXPECT_TRUE(seen.x > 0 && seen.x < 1 && seen.y > 0 && seen.y < 1)
            << seen.x << ", " << seen.y;
        if (k.pitch > 90) {
            EXPECT_FLOAT_EQ(c.follow->RideDown(), 1);
            EXPECT_GT(seen.y, 0.85f);  // high in the picture, the street below it
            // Swung about the bike to 125 degrees, 1.4 times as far off, the lead ahead.
            float reach = c.follow->offset.Length() * 1.4f, up = 125 * float(M_PI) / 180;
            Vec3 expected = Position() + Vec3{0, reach * std::sin(up), -reach * std::cos(up)} +
                            Vec3{0, 0, -18.5f};
            ExpectNear(c.node->GetTransform().Position(), expected, 0.2f);
        } else {
            EXPECT_EQ(c.follow->RideDown(), 0);
        }
        Hold(std::nullopt);
        Steps(250);
        EXPECT_EQ(c.follow->TiltDegrees(), 0);
        EXPECT_TRUE(c.node->GetTransform().Rotation() == c.sceneRotation);
    }
    Screen::SetSize(1280, 720);
}

// U-turns into the riding-down view and out of it swing the view over: the pitch's rate never
// steps (its change per step stays that of a swing over some tenths of a second, where a tilt
// that started or stopped at once would change it by a jump), the camera's acceleration stays
// bounded, and the bike stays in the picture all the way, in a wide one and in a tall one (where it
// rides near the narrow picture's trailing edge across).
TEST_F(Vehicle, UTurnsIntoAndOutOfTheRidingDownViewSwingItSmoothly) {
    RideDownCamera c = MakeRideDownCamera(*this);
    const Vec2 sticks[] = {{0, 1}, {0, -1}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, 0}};
    for (bool tall : {false, true}) {
        Screen::SetSize(tall ? 720 : 1280, tall ? 1280 : 720);
        Hold(std::nullopt);
        Steps(250);  // the view settled on this picture
        for (Vec2 stick : sticks) {
            SCOPED_TRACE(testing::Message()
                         << (tall ? "tall, " : "wide, ") << stick.x << "," << stick.y);
            Hold(stick);
            float pitch[3] = {PitchOf(c.node->GetTransform()), 0, 0};
            pitch[1] = pitch[2] = pitch[0];
            Vec3 place[3] = {c.node->GetTransform().Position(), {}, {}};
            place[1] = place[2] = place[0];
            float most = 0, swung = 0, moved = 0;
            for (int i = 0; i < 150; ++i) {
                Steps(1);
                pitch[0] = pitch[1];
                pitch[1] = pitch[2];
                pitch[2] = PitchOf(c.node->GetTransform());
                place[0] = place[1];
                place[1] = place[2];
                place[2] = c.node->GetTransform().Position();
                if (i >= 2)
                    moved = std::max(
                        moved, ((place[2] - place[1] * 2 + place[0]) / (Step * Step)).Length());
                swung = std::max(swung, std::fabs(pitch[2] - pitch[1]) / Step);
                if (i >= 2)
                    most = std::max(most,
                                    std::fabs(pitch[2] - 2 * pitch[1] + pitch[0]) / (Step * Step));
                Vec3 seen = c.camera->WorldToViewportPoint(Position());
                ASSERT_TRUE(seen.z > 0 && seen.x > 0 && seen.x < 1 && seen.y > 0 && seen.y < 1)
                    << "step " << i << ": " << seen.x << ", " << seen.y;
            }
            std::printf(
                "pitch rate at most %.0f deg/s, its change at most %.0f deg/s^2; the camera's "
                "acceleration at most %.0f units/s^2\n",
                swung, most, moved);
            EXPECT_LT(most, 3000);
            // The camera's own acceleration stays within what the catch-up step alone gives
            // when the bike reverses at full speed (its rate times the change of velocity): a
            // tilt or a draw-back that jumped would move it by whole units in one step.
            EXPECT_LT(moved, 1.1f * c.follow->speed * 2 * drive->movementSpeed);
        }
    }
    Screen::SetSize(1280, 720);
}

// A building between the camera and the bike swings the camera up (toward overhead) until
// the bike is in sight, also when the building stands under a node with a trigger (a shop's
// door); once the view is clear again the arm comes back down to the scene's pitch.
TEST_F(Vehicle, ABuildingInTheWayLiftsTheCameraUntilTheBikeIsInSight) {
    for (bool underTrigger : {false, true}) {
        SCOPED_TRACE(underTrigger ? "under a trigger" : "alone");
        SceneNode* cam = Node("Camera");
        cam->GetTransform().SetPosition({0, 20, -14});
        cam->GetTransform().SetEulerAngles({55, 0, 0});
        auto* follow = cam->AddComponent<CameraFollow>();
        follow->armMaxDegrees = 35;
        // Sized by its scale, as the city's buildings are.
        SceneNode* building = Block("Building", {0, 6, -7}, {1, 1, 1}, "Wall");
        building->GetTransform().SetLocalScale({20, 12, 4});
        SceneNode* door = nullptr;
        if (underTrigger) {
            door = Block("Shop", {0, 0.5f, -4}, {4, 1, 2}, "Untagged", true);
            building->GetTransform().SetParent(&door->GetTransform());
        }
        Steps(1);
        EXPECT_TRUE(follow->Blocked(cam->GetTransform().Position()));
        Steps(150);
        EXPECT_GT(follow->ArmDegrees(), 0);
        EXPECT_FALSE(follow->Blocked(cam->GetTransform().Position()));
        EXPECT_GT(cam->GetTransform().EulerAngles().x, 55.5f);

        (door ? door : building)->SetActive(false);
        Steps(400);
        EXPECT_EQ(follow->ArmDegrees(), 0);
        EXPECT_NEAR(cam->GetTransform().EulerAngles().x, 55, 1e-3);
        cam->SetActive(false);
        S().Destroy(cam);
        S().Destroy(door ? door : building);
        Steps(1);
    }
}

}  // namespace
}  // namespace PresentationTest
