// Field widgets of the debug overlay's inspector.
#include "engine/platform/field_inspector.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"

namespace {

// A list field as a tree node "name [n]" whose rows are drawn by `row(i)`.
template <class Row>
bool ListNode(const char* name, size_t size, Row row) {
    // True if a row reported an edit this frame; a closed list draws no rows and reports none.
    bool changed = false;
    // The plain name is the ID and the count is only in the visible text, so the node stays open
    // when the size changes.
    if (ImGui::TreeNode(name, "%s [%zu]", name, size)) {
        for (size_t i = 0; i < size; ++i) {
            ImGui::PushID(int(i));
            // The |= always calls the row. A short-circuiting || would stop drawing the rows after
            // the first edited one.
            changed |= row(i);
            ImGui::PopID();
        }
        ImGui::TreePop();
    }
    return changed;
}

std::string Index(size_t i) {
    return "[" + std::to_string(i) + "]";
}

}  // namespace

std::string DescribeTarget(const Object* target) {
    // Tested before the casts, so a destroyed object reads the same as an empty reference.
    if (!target || !target->Alive()) return "(none)";
    if (auto* c = dynamic_cast<const Component*>(target))
        return c->Node().Path() + " (" + c->TypeName() + ")";
    if (auto* n = dynamic_cast<const SceneNode*>(target)) return n->Path();
    return "(object)";
}

void FieldInspector::Field(const char* name, bool& v) {
    // The widget writes into the component's own field. Note counts one edit for each frame with a
    // change, so a drag lasting ten frames counts ten.
    Note(ImGui::Checkbox(name, &v));
}
void FieldInspector::Field(const char* name, int& v) {
    Note(ImGui::DragInt(name, &v));
}
void FieldInspector::Field(const char* name, float& v) {
    Note(ImGui::DragFloat(name, &v, 0.05f));
}
void FieldInspector::Field(const char* name, std::string& v) {
    // The std::string overload from imgui_stdlib resizes the string as the user types.
    Note(ImGui::InputText(name, &v));
}
void FieldInspector::Field(const char* name, Vec2& v) {
    float f[2] = {v.x, v.y};
    // ImGui edits a plain array, so the vector is copied out and written back only on a change.
    // The other multi-part fields work the same way.
    if (ImGui::DragFloat2(name, f, 0.05f)) {
        v = {f[0], f[1]};
        Note(true);
    }
}
void FieldInspector::Field(const char* name, Vec3& v) {
    float f[3] = {v.x, v.y, v.z};
    if (ImGui::DragFloat3(name, f, 0.05f)) {
        v = {f[0], f[1], f[2]};
        Note(true);
    }
}
void FieldInspector::Field(const char* name, Vec3Int& v) {
    int i[3] = {v.x, v.y, v.z};
    if (ImGui::DragInt3(name, i)) {
        v = {i[0], i[1], i[2]};
        Note(true);
    }
}
void FieldInspector::Field(const char* name, Quat& v) {
    // Rotations are edited as Euler angles in degrees, the way scene files write them.
    Vec3 e = v.EulerAngles();
    float f[3] = {e.x, e.y, e.z};
    if (ImGui::DragFloat3(name, f, 0.5f)) {
        // Converted back only after an edit; doing it every frame would let rounding creep into
        // rotations nobody touched.
        v = Quat::Euler(f[0], f[1], f[2]);
        Note(true);
    }
}
void FieldInspector::Field(const char* name, Color& v) {
    float f[4] = {v.r, v.g, v.b, v.a};
    if (ImGui::ColorEdit4(name, f)) {
        v = {f[0], f[1], f[2], f[3]};
        Note(true);
    }
}
void FieldInspector::Field(const char* name, std::vector<float>& v) {
    // Elements can be edited but not added or removed: the size is taken once, before the rows are
    // drawn.
    Note(ListNode(name, v.size(),
                  [&](size_t i) { return ImGui::DragFloat(Index(i).c_str(), &v[i], 0.05f); }));
}
void FieldInspector::Field(const char* name, std::vector<int>& v) {
    Note(ListNode(name, v.size(),
                  [&](size_t i) { return ImGui::DragInt(Index(i).c_str(), &v[i]); }));
}
void FieldInspector::Field(const char* name, std::vector<std::string>& v) {
    Note(ListNode(name, v.size(),
                  [&](size_t i) { return ImGui::InputText(Index(i).c_str(), &v[i]); }));
}
void FieldInspector::Field(const char* name, std::vector<Vec3>& v) {
    Note(ListNode(name, v.size(), [&](size_t i) {
        float f[3] = {v[i].x, v[i].y, v[i].z};
        if (!ImGui::DragFloat3(Index(i).c_str(), f, 0.05f)) return false;
        v[i] = {f[0], f[1], f[2]};
        return true;
    }));
}
void FieldInspector::Field(const char* name, TemplateRef& v) {
    // An empty name shows "(none)" alone. "(not loaded)" appears only for a name that has no value
    // behind it.
    ImGui::Text("%s: template %s%s", name, v.name.empty() ? "(none)" : v.name.c_str(),
                v.value || v.name.empty() ? "" : " (not loaded)");
}
void FieldInspector::RefField(const char* name, RefSlot& slot) {
    // References are shown, not re-pointed: a path typed in here could name anything.
    ImGui::Text("%s: %s", name, DescribeTarget(slot.GetRaw()).c_str());
}
void FieldInspector::RefListField(const char* name, RefListSlot& slot) {
    // Rows are text only and return false, so the list's result is not counted.
    ListNode(name, slot.Size(), [&](size_t i) {
        ImGui::Text("%s %s", Index(i).c_str(), DescribeTarget(slot.GetRaw(i)).c_str());
        return false;
    });
}
void FieldInspector::RecordListField(const char* name, RecordListSlot& slot) {
    // The nested visits count their own edits.
    ListNode(name, slot.Size(), [&](size_t i) {
        if (ImGui::TreeNode(Index(i).c_str())) {
            // Passes this same inspector on, so fields inside the record get the same widgets and
            // add to the same count. A record holding another list nests further.
            slot.VisitElement(i, *this);
            ImGui::TreePop();
        }
        return false;
    });
}
void FieldInspector::EnumField(const char* name, int& value,
                               const std::vector<std::string>& names) {
    // With no names to offer, the number itself is edited.
    if (names.empty()) {
        Note(ImGui::InputInt(name, &value));
        return;
    }
    // With three names, a value of 3 or -1 shows "(out of range)" and is kept until the user picks
    // an entry.
    const char* shown = value >= 0 && size_t(value) < names.size() ? names[size_t(value)].c_str()
                                                                   : "(out of range)";
    if (ImGui::BeginCombo(name, shown)) {
        for (size_t i = 0; i < names.size(); ++i)
            if (ImGui::Selectable(names[i].c_str(), int(i) == value)) {
                // The value is the position in the names list, so the order of the names must
                // match the enum's numbers from 0 up.
                value = int(i);
                Note(true);
            }
        ImGui::EndCombo();
    }
}
