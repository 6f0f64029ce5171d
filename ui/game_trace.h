// One JSON object a frame describing the game as the player sees it: the state
// of the screens, the clock, the courier and the camera, the map's target, view
// and arrow, the open orders and the buildings drawn see-through.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

class Engine;

class GameTrace {
public:
    // `out` receives one line per Write; it must outlive the trace.
    explicit GameTrace(std::ostream& out);

    // On runs that draw: the courier's pixels in the frame just drawn and those nothing
    // covers, counted by the renderer; false when the frame was not counted.
    std::function<bool(int& pixels, int& visible)> bikePixels;
    // Share of the courier's pixels that must show for it to count as in sight.
    static constexpr double SeenShare = 0.9;
    // "hidden" of a drawn frame: the courier has no pixels in the picture, or fewer than
    // SeenShare of them show.
    static bool HiddenInPicture(int pixels, int visible);

    // Follows the level's end through the bus; call once the game root has started.
    void Watch();
    // The line of the frame just run.
    void Write(Engine& engine, long frame);
    // "splash", "intro", "playing", "paused", "won" or "lost".
    std::string State() const;
    // Whether a ray from the game camera to the courier meets a "Wall" collider that is
    // not drawn see-through, or the camera stands inside one (found with the physics
    // queries, apart from the fading itself): the test of runs that do not draw.
    static bool BikeHidden();

private:
    std::ostream& _out;
    enum class Ended { None, Won, Lost } _ended = Ended::None;
};
