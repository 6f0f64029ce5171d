// Placed structures and their replaceable models.
#include "builder/structure_model.h"

#include <cmath>

#include "engine/scene/scene.h"

// Shows a model under a structure's own node and later exchanges it while that node stays.
// CreateModel has to come first, because SwapModel places its model at the height recorded there;
// both update the model reference and the template name together.
const NodeTemplate& RequiredTemplate(const TemplateRef& ref, const char* field) {
    if (!ref)
        throw MissingReferenceError(std::string("the template field '") + field + "' is not set");
    return *ref.value;
}

void StructureModel::CreateModel(const NodeTemplate& model) {
    SceneNode* instance = Node().GetScene()->Instantiate(model, &GetTransform());
    _model = Ref<SceneNode>(instance);
    _modelName = model.Name();
    yHeight = instance->GetTransform().Position().y;
}

void StructureModel::SwapModel(const NodeTemplate& model, Quat rotation, ModelShelf* shelf) {
    // The same model again (a road reshaped to the tile it shows, turned or not): an instance
    // placed as the swap places it is what a new one would be, so it stays.
    if (_model && _modelName == model.Name() && Node().Children().size() == 1 &&
        Node().Children()[0].get() == _model.Get()) {
        Transform& t = _model->GetTransform();
        t.SetLocalPosition({0, yHeight, 0});
        t.SetLocalRotation(rotation);
        return;
    }
    Scene& scene = *Node().GetScene();
    if (shelf) {
        // Shelved from the back, so that the loop sees every child once.
        auto& children = Node().Children();
        for (size_t i = children.size(); i-- > 0;) {
            SceneNode* child = children[i].get();
            if (child != _model.Get() || !shelf->Put(*child, _modelName)) scene.Destroy(child);
        }
    } else {
        for (auto& child : Node().Children()) scene.Destroy(child.get());
    }
    SceneNode* instance = shelf ? shelf->Take(model.Name()) : nullptr;
    if (instance)
        instance->GetTransform().SetParent(&GetTransform(), false);
    else
        instance = scene.Instantiate(model, &GetTransform());
    instance->GetTransform().SetLocalPosition({0, yHeight, 0});
    instance->GetTransform().SetLocalRotation(rotation);
    _model = Ref<SceneNode>(instance);
    _modelName = model.Name();
}

int StructureModel::TurnDegrees() const {
    if (!_model) return 0;
    // Rounding absorbs small float errors before the cast: 89.9999 gives 90, where a plain cast
    // would give 89. A result of -90 becomes 270 below.
    int turn = int(std::lround(_model->GetTransform().LocalEulerAngles().y)) % 360;
    return turn < 0 ? turn + 360 : turn;
}
