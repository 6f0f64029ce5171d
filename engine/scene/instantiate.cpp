// Copying node trees: structure first, then every declared field, with
// references into the copied tree pointed at the copy.
#include <map>
#include <stdexcept>

#include "engine/scene/component_registry.h"
#include "engine/scene/field_copy.h"
#include "engine/scene/scene.h"

namespace {

using Remap = std::map<const Object*, Object*>;

}  // namespace

// Friend access to SceneNode / Component internals lives in this helper.
class NodeCopier {
public:
    // Builds the whole tree first and copies fields afterwards. A field may refer to a node or
    // component that comes later in the tree, and its counterpart is only in remap once the
    // structure is complete.
    static std::unique_ptr<SceneNode> Copy(const SceneNode& original) {
        Remap remap;
        std::vector<std::pair<Component*, Component*>> pairs;
        auto root = CopyStructure(original, remap, pairs);
        RefMap intoCopy = [&remap](Object* o) -> Object* {
            auto it = remap.find(o);
            // A reference to something inside the original tree becomes its counterpart in the
            // copy; one to an outside object, or null, is not in the map and is kept.
            return it == remap.end() ? o : it->second;
        };
        for (auto& [src, dst] : pairs)
            CopyDeclaredFields([src = src](FieldVisitor& v) { src->Reflect(v); },
                               [dst = dst](FieldVisitor& v) { dst->Reflect(v); }, intoCopy);
        return root;
    }

private:
    // Recreates nodes and components without their declared fields, filling remap and pairs on the
    // way. Private members are written directly and no scene is set, so the result is a detached
    // tree.
    static std::unique_ptr<SceneNode> CopyStructure(
        const SceneNode& src, Remap& remap, std::vector<std::pair<Component*, Component*>>& pairs) {
        auto n = std::make_unique<SceneNode>(src.name);
        n->tag = src.tag;
        n->layer = src.layer;
        n->_activeSelf = src.ActiveSelf();
        const Transform& st = src.GetTransform();
        n->_transform._localPosition = st.LocalPosition();
        n->_transform._localRotation = st.LocalRotation();
        n->_transform._localScale = st.LocalScale();
        remap[&src] = n.get();
        // The transform is an Object of its own, so references to it need an entry besides the
        // node's.
        remap[&st] = &n->_transform;
        for (auto& c : src.Components()) {
            if (!c->Alive()) continue;
            auto copy = ComponentRegistry::Create(c->TypeName());
            // Components can only be recreated through the registry. On a throw, the unique_ptrs
            // free the part of the tree built so far.
            if (!copy)
                throw std::runtime_error(
                    std::string("cannot copy component of unregistered type '") + c->TypeName() +
                    "' on '" + src.Path() + "'");
            copy->SetEnabled(c->Enabled());
            copy->_node = n.get();
            remap[c.get()] = copy.get();
            pairs.emplace_back(c.get(), copy.get());
            n->_components.push_back(std::move(copy));
        }
        for (auto& child : src.Children()) {
            if (!child->Alive()) continue;
            auto cc = CopyStructure(*child, remap, pairs);
            cc->_parent = n.get();
            n->_children.push_back(std::move(cc));
        }
        return n;
    }
};

SceneNode* Scene::Instantiate(const SceneNode& original, Transform* parent) {
    auto copy = NodeCopier::Copy(original);
    // Renamed before Adopt, which may run Awake and OnEnable: those hooks already see
    // "Tree(Clone)" for an original named "Tree", together with the copied fields.
    copy->name = original.name + "(Clone)";
    return Adopt(std::move(copy), parent);
}

SceneNode* Scene::Instantiate(const NodeTemplate& original, Transform* parent) {
    return Instantiate(original.Root(), parent);
}

NodeTemplate::NodeTemplate(std::string name, std::unique_ptr<SceneNode> root)
    : _name(std::move(name)), _root(std::move(root)) {}

NodeTemplate::~NodeTemplate() = default;

// The template owns a copy of its own that is not adopted by a scene, so later changes to the live
// node do not reach it.
std::shared_ptr<NodeTemplate> NodeTemplate::FromNode(const SceneNode& node, std::string name) {
    return std::make_shared<NodeTemplate>(std::move(name), NodeCopier::Copy(node));
}
