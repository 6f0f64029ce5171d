// Frame time spread and the view ahead, sampled frame by frame.
#include "app/play_figures.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

#include "engine/app/engine.h"
#include "engine/render/camera.h"
#include "engine/time/frame_clock.h"
#include "logic/level_mgr.h"
#include "logic/player.h"
#include "ui/camera_follow.h"
#include "ui/pause_menu.h"
#include "ui/player_full_control.h"
#include "ui/seen_ahead.h"

namespace {
constexpr double SettleSeconds = 1;  // the first second holds loading and is left out
constexpr float AtSpeed = 0.9f;      // share of full speed a frame must ride at to count
constexpr float MostAhead = 20;      // seconds of travel: a view farther out counts as this

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Takes the vector by value because nth_element reorders it, and the caller's samples must keep
// their order.
template <class T>
T Quantile(std::vector<T> v, double q) {
    if (v.empty()) return T{};
    // The nearest rank, not an interpolation: 4 values at q 0.5 give 1.5 + 0.5, index 2, the upper
    // of the middle two; 100 values at q 0.99 give 98.01 + 0.5, index 98.
    auto at =
        v.begin() + std::ptrdiff_t(std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5)));
    std::nth_element(v.begin(), at, v.end());
    return *at;
}
}  // namespace

PlayFigures::PlayFigures() {
    // Room for 65536 frames up front, about 18 minutes at 60 a second, so that growing the vectors
    // does not disturb the times being measured.
    _frameUs.reserve(1 << 16);
    _seenAhead.reserve(1 << 16);
}

void PlayFigures::AfterFrame(Engine& engine) {
    if (engine.Clock().UnscaledTime() > SettleSeconds) _frameUs.push_back(engine.Stats().frameUs);

    if (!Logic::Player::Ins || !CameraFollow::Ins) return;
    Vec3 bike = Logic::Player::Ins->GetTransform().Position();
    double now = engine.Clock().Time();
    // The ring is filled even while the game is paused or between levels; only the sampling
    // further down depends on play.
    int slot = _seen % Recent;
    _places[slot] = bike;
    _times[slot] = now;
    ++_seen;
    bool playing = Logic::LevelMgr::Ins().InGaming && Time::TimeScale() > 0 &&
                   !(PauseMenu::Ins && PauseMenu::Ins->Paused());
    if (_seen < Recent || !playing) return;
    // `_seen` has moved on by now, so it points at the slot to be overwritten next, the oldest
    // one. With 8 slots that place lies 7 frames back.
    int oldest = _seen % Recent;
    Vec3 moved = bike - _places[oldest];
    float dt = float(now - _times[oldest]);
    if (dt <= 0) return;
    auto* drive = Logic::Player::Ins->Node().GetComponent<Player_FullControl>();
    auto* camera = CameraFollow::Ins->Node().GetComponent<Camera>();
    if (!drive || !camera || drive->movementSpeed <= 0) return;
    // Speed and direction are taken on the ground plane, so height changes do not count as travel.
    moved.y = 0;
    float full = drive->movementSpeed;
    float speed = moved.Length() / dt;
    if (speed < AtSpeed * full || speed > 3 * full) return;  // slow, or a jump home
    float ahead = SeenAheadDistance(*camera, bike, moved, MostAhead * full);
    // Distance over full speed gives seconds of travel: 50 units at a full speed of 10 are 5
    // seconds.
    _seenAhead.push_back(ahead / full);
}

void PlayFigures::Print(std::ostream& out) const {
    if (!_frameUs.empty()) {
        double median = Quantile(_frameUs, 0.5);
        out << "stats: frame us median " << Fixed(median, 2) << " p99 "
            << Fixed(Quantile(_frameUs, 0.99), 2) << " worst "
            << Fixed(*std::max_element(_frameUs.begin(), _frameUs.end()), 2) << '\n';
        // Strictly more than four times: with a median of 2000 us, a frame of 8000 us is not
        // counted.
        long over = std::count_if(_frameUs.begin(), _frameUs.end(),
                                  [median](double us) { return us > 4 * median; });
        out << "stats: frames over 4x median " << over << '\n';
    }
    if (!_seenAhead.empty())
        out << "stats: seen ahead seconds median " << Fixed(Quantile(_seenAhead, 0.5), 2) << '\n';
}
