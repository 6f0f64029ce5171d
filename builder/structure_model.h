// A placed structure (road tile, house, special building): the node the placement
// manager registers, whose one child is the visible model, so the model can change
// while the registry keeps the node.
#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/field.h"
#include "engine/scene/node_template.h"

// The template a scene field names; a field left unset throws MissingReferenceError,
// the engine's report of a missing scene reference.
const NodeTemplate& RequiredTemplate(const TemplateRef& ref, const char* field);

// Models set aside instead of destroyed, for a later swap to take instead of making a new
// one (a road being drawn reshapes the same roads back and forth). A model put on the shelf
// is no longer shown; one taken is the caller's to place.
class ModelShelf {
public:
    virtual ~ModelShelf() = default;
    // False when the shelf does not keep models of that template (the caller destroys it).
    virtual bool Put(SceneNode& model, const std::string& templateName) = 0;
    // A kept model of the template, or null.
    virtual SceneNode* Take(const std::string& templateName) = 0;
};

class StructureModel : public Component {
    TARVO_COMPONENT("StructureModel")
public:
    float yHeight = 0;  // world height of the first model; later models stand at this local height

    void Reflect(FieldVisitor& v) override { v.Field("yHeight", yHeight); }

    // Instantiates the first model under this node (keeping the template's own local pose)
    // and remembers its world height.
    void CreateModel(const NodeTemplate& model);
    // Destroys every child (at the end of the frame) and shows `model` at (0, yHeight, 0)
    // with `rotation`. With a shelf, the model shown goes onto it instead of being destroyed,
    // and the new one comes from it when it has one.
    void SwapModel(const NodeTemplate& model, Quat rotation, ModelShelf* shelf = nullptr);

    // The model shown now, and the name of the template it came from.
    SceneNode* Model() const { return _model.Get(); }
    const std::string& ModelName() const { return _modelName; }
    // The model's turn about the vertical axis, whole degrees in 0 .. 359.
    int TurnDegrees() const;

private:
    Ref<SceneNode> _model;
    std::string _modelName;
};
