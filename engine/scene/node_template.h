// A stored node tree (from a scene file or copied from a live node) that
// Instantiate copies into the scene.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/object.h"
#include "engine/scene/scene_node.h"

class NodeTemplate : public Object {
public:
    NodeTemplate(std::string name, std::unique_ptr<SceneNode> root);
    ~NodeTemplate() override;

    const std::string& Name() const { return _name; }
    const SceneNode& Root() const { return *_root; }
    SceneNode& MutableRoot() { return *_root; }

    // Copies a live node tree into a new template (components and fields).
    static std::shared_ptr<NodeTemplate> FromNode(const SceneNode& node, std::string name);

private:
    std::string _name;
    std::unique_ptr<SceneNode> _root;
};
