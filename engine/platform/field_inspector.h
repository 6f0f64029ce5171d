// The debug overlay's inspector: a FieldVisitor that draws each declared field of a component
// (its Reflect list) as a Dear ImGui widget and writes edits back at once.
#pragma once

#include "engine/scene/field.h"

class FieldInspector final : public FieldVisitor {
public:
    void Field(const char* name, bool& v) override;
    void Field(const char* name, int& v) override;
    void Field(const char* name, float& v) override;
    void Field(const char* name, std::string& v) override;
    void Field(const char* name, Vec2& v) override;
    void Field(const char* name, Vec3& v) override;
    void Field(const char* name, Vec3Int& v) override;
    void Field(const char* name, Quat& v) override;
    void Field(const char* name, Color& v) override;
    void Field(const char* name, std::vector<float>& v) override;
    void Field(const char* name, std::vector<int>& v) override;
    void Field(const char* name, std::vector<std::string>& v) override;
    void Field(const char* name, std::vector<Vec3>& v) override;
    void Field(const char* name, TemplateRef& v) override;
    void RefField(const char* name, RefSlot& slot) override;
    void RefListField(const char* name, RefListSlot& slot) override;
    void RecordListField(const char* name, RecordListSlot& slot) override;
    void EnumField(const char* name, int& value, const std::vector<std::string>& names) override;
    using FieldVisitor::Field;

    // Fields changed by the user in this inspector's walks.
    int Edits() const { return _edits; }

private:
    void Note(bool changed) { _edits += changed ? 1 : 0; }
    int _edits = 0;
};

// "Path/Of/Node (Type)" of what a reference points at, or "(none)".
std::string DescribeTarget(const Object* target);
