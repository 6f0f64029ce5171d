// Keeps the courier in sight: every frame, buildings ("Wall" boxes) that stand
// between the game camera and the motorbike are drawn see-through, and put back
// once they no longer are in the way.
#pragma once

#include <string>
#include <vector>

#include "core/tessel/singleton_mono.h"
#include "engine/physics/collider.h"
#include "engine/physics/segment_shortlist.h"
#include "engine/scene/transform.h"

class MeshRenderer;
class Scene;

class WallFader final : public SingletonMono<WallFader> {
    TARVO_COMPONENT("WallFader")
public:
    Ref<Transform> target;       // found by the node name "Player" at start
    float fadedOpacity = 0.25f;  // 0..1, how much of a faded building still shows
    float targetHeight = 0.8f;   // world units above the target's origin the view aims at
    // World units buildings' drawn tops (parapets, tanks, roof boxes) reach above their boxes.
    float roofReach = 5;

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    // After the camera's physics-step follow and every-frame work, before drawing.
    void LateUpdate() override;

    // Names of the nodes drawn see-through this frame.
    const std::vector<std::string>& FadedNames() const { return _fadedNames; }
    bool IsFaded(const SceneNode& node) const;

private:
    struct Faded {
        Ref<SceneNode> node;
        std::vector<std::pair<Ref<Component>, float>> opacities;  // renderer, opacity before
    };
    static constexpr size_t MostFadedAtOnce = 16;
    void Fade(SceneNode& node);
    void Restore(Faded& faded);

    std::vector<Faded> _faded;
    std::vector<std::string> _fadedNames;
    // Reused every frame.
    std::vector<Collider*> _onTheLine, _lowered;
    SegmentShortlist _buildings;  // the walls around this frame's lines
    std::vector<SceneNode*> _inTheWay;
    std::vector<MeshRenderer*> _renderers;
    std::vector<Faded> _spare;  // restored entries, their lists emptied but kept
};
