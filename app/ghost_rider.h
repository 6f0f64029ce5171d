// The ghost of the best run: while a level is played, a see-through bike rides the path of
// the best win of that level in this city, and a line under the top of the screen tells
// the time against the best after each delivery ("−3.2 s"). A faster win becomes the new
// best. The ghost has no collider and no part in the rules; the settings key
// "is_ghost_on" (default 1) hides it. A ghost file that cannot be read is moved aside with
// a message, and the level is played without a ghost.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/ghost_file.h"
#include "engine/scene/object.h"
#include "ui/game_settings.h"

class Scene;
class SceneNode;
class Text;

class GhostRider {
public:
    static constexpr const char* SettingKey = GameSettings::GhostOnKey;

    // Ghosts of `city` ("city", "town-<key>") in `dir`.
    GhostRider(std::filesystem::path dir, std::string city);

    // A level (1-based) starts, or starts again: the best run of it is loaded and shown.
    void LevelStarted(Scene& scene, int level);
    // After each frame of the level: the courier's place is kept and the ghost moved to
    // where the best run was `levelTime` seconds into the level.
    void AfterFrame(Scene& scene, double levelTime);
    void Delivered(double levelTime);
    // A win: kept as the best when it is faster than the best (or the first).
    void Won(double levelTime);
    // A loss: the run is forgotten.
    void Lost();

    const std::string& Hud() const { return _hud; }  // as shown: empty while switched off
    bool Shown() const;
    const std::optional<GhostRun>& Best() const { return _best; }

private:
    void Build(Scene& scene);
    void SetHud(const std::string& text);
    std::optional<GhostRun> LoadBest(int level);

    std::filesystem::path _dir;
    std::string _city;
    int _level = 0;
    bool _running = false;
    bool _show = true;
    std::optional<GhostRun> _best;
    GhostRun _current;
    size_t _cursor = 0;  // the best path's sample last shown
    std::string _hud;
    Ref<SceneNode> _ghost;
    Ref<SceneNode> _label;
    Ref<SceneNode> _player;
};

// "−3.2 s" for 3.2 seconds ahead of the best, "+1.5 s" behind.
std::string TimeAgainstBest(double seconds);
