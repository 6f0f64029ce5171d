// Copying node trees: structure first, then every declared field, with
// references into the copied tree pointed at the copy.
#include <map>
#include <stdexcept>

#include "engine/scene/component_registry.h"
#include "engine/scene/scene.h"

namespace {

struct FieldRecord {
    const void* addr = nullptr;
    // Enumerations reach the visitor through a temporary int, so their value
    // is kept rather than its address.
    int enumValue = 0;
    Object* ref = nullptr;
    std::vector<Object*> refs;
    std::vector<std::vector<FieldRecord>> records;
};

using Remap = std::map<const Object*, Object*>;

class Recorder final : public FieldVisitor {
public:
    explicit Recorder(std::vector<FieldRecord>& out) : _out(out) {}
    void Field(const char*, bool& v) override { Plain(&v); }
    void Field(const char*, int& v) override { Plain(&v); }
    void Field(const char*, float& v) override { Plain(&v); }
    void Field(const char*, std::string& v) override { Plain(&v); }
    void Field(const char*, Vec2& v) override { Plain(&v); }
    void Field(const char*, Vec3& v) override { Plain(&v); }
    void Field(const char*, Vec3Int& v) override { Plain(&v); }
    void Field(const char*, Quat& v) override { Plain(&v); }
    void Field(const char*, Color& v) override { Plain(&v); }
    void Field(const char*, std::vector<float>& v) override { Plain(&v); }
    void Field(const char*, std::vector<int>& v) override { Plain(&v); }
    void Field(const char*, std::vector<std::string>& v) override { Plain(&v); }
    void Field(const char*, std::vector<Vec3>& v) override { Plain(&v); }
    void Field(const char*, TemplateRef& v) override { Plain(&v); }
    void EnumField(const char*, int& v, const std::vector<std::string>&) override {
        FieldRecord r;
        r.enumValue = v;
        _out.push_back(std::move(r));
    }
    void RefField(const char*, RefSlot& slot) override {
        FieldRecord r;
        r.ref = slot.GetRaw();
        _out.push_back(std::move(r));
    }
    void RefListField(const char*, RefListSlot& slot) override {
        FieldRecord r;
        for (size_t i = 0; i < slot.Size(); ++i) r.refs.push_back(slot.GetRaw(i));
        _out.push_back(std::move(r));
    }
    void RecordListField(const char*, RecordListSlot& slot) override {
        FieldRecord r;
        for (size_t i = 0; i < slot.Size(); ++i) {
            std::vector<FieldRecord> inner;
            Recorder rec(inner);
            slot.VisitElement(i, rec);
            r.records.push_back(std::move(inner));
        }
        _out.push_back(std::move(r));
    }

private:
    void Plain(const void* p) {
        FieldRecord r;
        r.addr = p;
        _out.push_back(std::move(r));
    }
    std::vector<FieldRecord>& _out;
};

class Applier final : public FieldVisitor {
public:
    Applier(const std::vector<FieldRecord>& in, const Remap& remap) : _in(in), _remap(remap) {}
    void Field(const char*, bool& v) override { Copy(v); }
    void Field(const char*, int& v) override { Copy(v); }
    void Field(const char*, float& v) override { Copy(v); }
    void Field(const char*, std::string& v) override { Copy(v); }
    void Field(const char*, Vec2& v) override { Copy(v); }
    void Field(const char*, Vec3& v) override { Copy(v); }
    void Field(const char*, Vec3Int& v) override { Copy(v); }
    void Field(const char*, Quat& v) override { Copy(v); }
    void Field(const char*, Color& v) override { Copy(v); }
    void Field(const char*, std::vector<float>& v) override { Copy(v); }
    void Field(const char*, std::vector<int>& v) override { Copy(v); }
    void Field(const char*, std::vector<std::string>& v) override { Copy(v); }
    void Field(const char*, std::vector<Vec3>& v) override { Copy(v); }
    void Field(const char*, TemplateRef& v) override { Copy(v); }
    void EnumField(const char*, int& v, const std::vector<std::string>&) override {
        v = Next().enumValue;
    }
    void RefField(const char*, RefSlot& slot) override { slot.Set(Map(Next().ref)); }
    void RefListField(const char*, RefListSlot& slot) override {
        const FieldRecord& r = Next();
        slot.Resize(r.refs.size());
        for (size_t i = 0; i < r.refs.size(); ++i) slot.Set(i, Map(r.refs[i]));
    }
    void RecordListField(const char*, RecordListSlot& slot) override {
        const FieldRecord& r = Next();
        slot.Resize(r.records.size());
        for (size_t i = 0; i < r.records.size(); ++i) {
            Applier inner(r.records[i], _remap);
            slot.VisitElement(i, inner);
        }
    }

private:
    const FieldRecord& Next() {
        if (_pos >= _in.size()) throw std::logic_error("field lists of copy and original differ");
        return _in[_pos++];
    }
    template <class T>
    void Copy(T& v) {
        v = *static_cast<const T*>(Next().addr);
    }
    Object* Map(Object* o) const {
        auto it = _remap.find(o);
        return it == _remap.end() ? o : it->second;
    }
    const std::vector<FieldRecord>& _in;
    const Remap& _remap;
    size_t _pos = 0;
};

}  // namespace

// Friend access to SceneNode / Component internals lives in this helper.
class NodeCopier {
public:
    static std::unique_ptr<SceneNode> Copy(const SceneNode& original) {
        Remap remap;
        std::vector<std::pair<Component*, Component*>> pairs;
        auto root = CopyStructure(original, remap, pairs);
        for (auto& [src, dst] : pairs) {
            std::vector<FieldRecord> fields;
            Recorder rec(fields);
            src->Reflect(rec);
            Applier app(fields, remap);
            dst->Reflect(app);
        }
        return root;
    }

private:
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
        remap[&st] = &n->_transform;
        for (auto& c : src.Components()) {
            if (!c->Alive()) continue;
            auto copy = ComponentRegistry::Create(c->TypeName());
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
    copy->name = original.name + "(Clone)";
    return Adopt(std::move(copy), parent);
}

SceneNode* Scene::Instantiate(const NodeTemplate& original, Transform* parent) {
    return Instantiate(original.Root(), parent);
}

NodeTemplate::NodeTemplate(std::string name, std::unique_ptr<SceneNode> root)
    : _name(std::move(name)), _root(std::move(root)) {}

NodeTemplate::~NodeTemplate() = default;

std::shared_ptr<NodeTemplate> NodeTemplate::FromNode(const SceneNode& node, std::string name) {
    return std::make_shared<NodeTemplate>(std::move(name), NodeCopier::Copy(node));
}
