// Event queue, per-frame transitions and axis smoothing.
#include "engine/input/input_state.h"

#include <algorithm>
#include <cctype>

#include "engine/log/log.h"

namespace {

// Queues the events a source posts and applies them to the pointer, keys and axes once a frame.
// BeginFrame clears the last frame's transitions, Post adds events, Capture takes out those meant
// for something else, and EndFrame applies the rest, in that order. A key or the pointer goes down
// or up at most once a frame; a further change stays queued for the next one, so a quick tap is
// not lost. Screen size, quit and focus events skip the queue and take effect in Post. Key names
// are kept in lower case, which lookups rely on.
std::string KeyName(std::string_view name) {
    std::string s(name);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

float MoveTowards(float current, float target, float maxStep) {
    // Lands exactly on the target when it is within one step, so the value cannot overshoot and
    // swing: from 0.98 towards 1 with a step of 0.05 it gives 1.
    if (std::abs(target - current) <= maxStep) return target;
    return current + (target > current ? maxStep : -maxStep);
}

}  // namespace

void InputState::BeginFrame() {
    _taken.clear();
    _scroll = 0;
    _pointerPressed = _pointerReleased = false;
    _pressPosition.reset();
    // These do not wait in the queue: one posted before this call is gone, so a source has to post
    // them during its poll.
    _appEvents.clear();
    _pressed.clear();
    _released.clear();
}

void InputState::EndFrame(float dt) {
    _scroll = 0;
    // Apply events in order; an event that would change a control a second time
    // this frame waits for the next frame, and so do the later events of that
    // control (other controls go on).
    // Held back into a buffer that trades places with the queue, so that both keep their
    // room and a frame of input allocates nothing.
    std::vector<Event>& later = _later;
    later.clear();
    // Once one pointer event waits, the later ones must wait behind it, moves included, or a move
    // would overtake the release before it. Keys are blocked one by one, by name.
    bool pointerBlocked = false;
    std::set<std::string, std::less<>> keysBlocked;
    for (Event& e : _queue) {
        bool pointer = IsPointerEvent(e), key = IsKeyEvent(e);
        if ((pointer && pointerBlocked) || (key && keysBlocked.contains(e.key))) {
            later.push_back(std::move(e));
            continue;
        }
        switch (e.kind) {
            case Kind::PointerMove:
                // A move after this frame's press: the press keeps its own point.
                if (_pointerPressed && !_pressPosition && e.position != _pointerPosition)
                    _pressPosition = _pointerPosition;
                _pointerPosition = e.position;
                break;
            case Kind::PointerDown:
            case Kind::PointerUp: {
                bool down = e.kind == Kind::PointerDown;
                // Down, up, down posted in one frame gives a press now, a release in the next
                // frame and a press in the third. A repeated down while held changes no state, so
                // it does not wait and just moves the pointer.
                if (down != _pointerHeld && (_pointerPressed || _pointerReleased)) {
                    pointerBlocked = true;
                    later.push_back(std::move(e));
                    break;
                }
                if (down != _pointerHeld) {
                    _pointerHeld = down;
                    (down ? _pointerPressed : _pointerReleased) = true;
                }
                _pointerPosition = e.position;
                break;
            }
            case Kind::KeyDown:
            case Kind::KeyUp: {
                bool down = e.kind == Kind::KeyDown;
                if (down == _held.contains(e.key)) break;  // key repeat or a stray release
                // The key has already changed this frame. A second change now would leave it both
                // pressed and released, with its held state hiding the first.
                if (_pressed.contains(e.key) || _released.contains(e.key)) {
                    keysBlocked.insert(e.key);
                    later.push_back(std::move(e));
                    break;
                }
                if (down) {
                    _held.insert(e.key);
                    _pressed.insert(e.key);
                } else {
                    _held.erase(e.key);
                    _released.insert(e.key);
                }
                break;
            }
            case Kind::Scroll:
                _scroll += e.position.x;
                break;
            default:  // applied when posted, or read by the overlay only
                break;
        }
    }
    // The waiting events become the queue, ahead of whatever is posted next. The clear then drops
    // the applied events but keeps the buffer's room.
    std::swap(_queue, later);
    later.clear();
    // Tells the next Capture how many events at the front have been offered before.
    _carried = _queue.size();

    for (AxisDef& axis : _axes) {
        float raw = RawOf(axis);
        if (raw == 0) {
            // The step grows with the frame time, so the speed does not depend on the frame rate:
            // a rate of 3 per second and a dt of 0.02 move the value by 0.06.
            axis.value = MoveTowards(axis.value, 0, AxisGravity * dt);
        } else {
            // Reversing goes through zero at once instead of gliding back.
            if (axis.value != 0 && (axis.value > 0) != (raw > 0)) axis.value = 0;
            axis.value = MoveTowards(axis.value, raw, AxisSensitivity * dt);
        }
        axis.value = std::clamp(axis.value, -1.0f, 1.0f);
    }
}

void InputState::Capture(InputCapture& by) {
    // The first _carried events went through Capture in an earlier frame and were left to the
    // game; offering them again could split a press from its release.
    size_t carried = std::min(_carried, _queue.size());
    _fresh.clear();
    _fresh.insert(_fresh.end(), std::make_move_iterator(_queue.begin() + std::ptrdiff_t(carried)),
                  std::make_move_iterator(_queue.end()));
    // Cuts off the moved-from tail, so that the events nobody wants can be appended behind the
    // carried ones in their old order.
    _queue.resize(carried);
    by.See(_fresh, *this);
    // Asked once, after See, so the answers can take this frame's events into account and hold for
    // the whole batch.
    bool pointer = by.WantsPointer(), keys = by.WantsKeyboard();
    for (Event& e : _fresh) {
        // Keeps comes first and so is asked about each fresh event, even one that the pointer or
        // keyboard wish would take anyway. Scrolling goes with the pointer.
        bool wanted = by.Keeps(e) || ((IsPointerEvent(e) || e.kind == Kind::Scroll) && pointer) ||
                      (IsKeyEvent(e) && keys);
        if (wanted)
            _taken.push_back(std::move(e));
        else
            _queue.push_back(std::move(e));
    }
    _fresh.clear();
}

void InputState::Post(InputEvent e) {
    // Done before the tap, which therefore sees key names in lower case and no key event without a
    // name.
    if (IsKeyEvent(e)) {
        if (e.key.empty()) return;
        e.key = KeyName(e.key);
    }
    // A false answer drops the event before it has any effect, quit and screen size included.
    if (!Tapped(e)) return;
    switch (e.kind) {
        case Kind::ReleaseAll: {
            // Keys queued to go down are lifted too, after they went down.
            std::set<std::string, std::less<>> down = _held;
            for (const Event& q : _queue)
                if (q.kind == Kind::KeyDown) down.insert(q.key);
            // With "a" held and a press of "b" queued, both get a release; that of "b" waits one
            // frame in EndFrame, so its press still shows. The set gives each key one release.
            // These go straight into the queue, so the tap sees the single ReleaseAll and not its
            // parts.
            for (const std::string& key : down) _queue.push_back({Kind::KeyUp, {}, true, key});
            // When the pointer is not down, EndFrame counts no release for this.
            _queue.push_back({Kind::PointerUp, _pointerPosition});
            break;
        }
        case Kind::ScreenSize:
            _screenSize = e.position;
            break;
        case Kind::Quit:
            _quit = true;
            break;
        case Kind::FocusLost:
        case Kind::FocusGained:
        case Kind::Background:
        case Kind::Foreground:
            _appEvents.push_back(e.kind);
            break;
        case Kind::Stick:
            // Only older recordings hold it, and their replay turns it into a finger.
            break;
        default:
            _queue.push_back(std::move(e));
            break;
    }
}

void InputState::PointerDown(Vec2 position) {
    Post({Kind::PointerDown, position});
}
void InputState::PointerMove(Vec2 position) {
    Post({Kind::PointerMove, position});
}
void InputState::PointerUp(Vec2 position) {
    Post({Kind::PointerUp, position});
}
void InputState::KeyDown(std::string_view name) {
    Post({Kind::KeyDown, {}, true, std::string(name)});
}
void InputState::KeyUp(std::string_view name) {
    Post({Kind::KeyUp, {}, true, std::string(name)});
}
void InputState::ReleaseAll() {
    Post({Kind::ReleaseAll});
}
void InputState::SetScreenSize(Vec2 pixels) {
    Post({Kind::ScreenSize, pixels});
}
void InputState::RequestQuit() {
    Post({Kind::Quit});
}
void InputState::Scroll(float steps) {
    // The steps travel in x, where EndFrame adds them up; several scrolls in one frame sum instead
    // of waiting.
    Post({Kind::Scroll, {steps, 0}});
}

InputState::Tap InputState::SetTap(Tap tap) {
    // Hands back the former tap, so the caller can put it back later.
    std::swap(tap, _tap);
    return tap;
}

bool InputState::HasAppEvent(InputEventKind event) const {
    for (InputEventKind e : _appEvents)
        if (e == event) return true;
    return false;
}

namespace {
// Game code asks for keys every frame, nearly always by their lower-case names already.
bool Contains(const std::set<std::string, std::less<>>& keys, std::string_view name) {
    // The sets compare with a string_view directly, so a name without capitals is looked up
    // without building a string.
    bool lower =
        std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return lower ? keys.contains(name) : keys.contains(KeyName(name));
}
}  // namespace

bool InputState::Key(std::string_view name) const {
    return Contains(_held, name);
}
bool InputState::KeyPressed(std::string_view name) const {
    return Contains(_pressed, name);
}
bool InputState::KeyReleased(std::string_view name) const {
    return Contains(_released, name);
}

const InputState::AxisDef* InputState::FindAxis(std::string_view name) const {
    for (const AxisDef& axis : _axes)
        if (name == axis.name) return &axis;
    // Remembers the name, so a wrong one asked for each frame logs a single line.
    if (!_reportedAxes.contains(name)) {
        _reportedAxes.emplace(name);
        Log::Error("input: unknown axis '" + std::string(name) + "' (known: Horizontal, Vertical)");
    }
    return nullptr;
}

float InputState::RawOf(const AxisDef& axis) const {
    auto any = [this](const char* const(&keys)[2]) {
        return _held.contains(keys[0]) || _held.contains(keys[1]);
    };
    // Each direction has two keys, and holding both still counts as 1. Opposite directions held
    // together cancel to 0, which EndFrame treats as no key and lets the axis glide back to rest.
    return (any(axis.positive) ? 1.0f : 0.0f) - (any(axis.negative) ? 1.0f : 0.0f);
}

float InputState::Axis(std::string_view name) const {
    const AxisDef* axis = FindAxis(name);
    return axis ? axis->value : 0;
}

float InputState::AxisRaw(std::string_view name) const {
    const AxisDef* axis = FindAxis(name);
    // Worked out from the held keys at the call, without the smoothing that Axis returns.
    return axis ? RawOf(*axis) : 0;
}
