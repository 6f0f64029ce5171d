// The inspector walks every declared field each frame the overlay shows a component; a walk
// that changes nothing must not count as a write, or the physics world and the UI layout would
// redo their work on every frame the overlay is open.
#include "engine/platform/field_inspector.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/physics/collider.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"

namespace {

// Every component of the scene through one inspector, inside one ImGui frame per call.
struct InspectorFrames {
    ImGuiContext* context = ImGui::CreateContext();
    InspectorFrames() {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = {1280, 720};
        io.IniFilename = nullptr;  // nothing written beside the tests
        unsigned char* pixels;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~InspectorFrames() { ImGui::DestroyContext(context); }
    int Walk(Scene& scene, int frames) {
        FieldInspector inspector;
        for (int f = 0; f < frames; ++f) {
            ImGui::NewFrame();
            ImGui::Begin("Inspector");
            for (Component* c : scene.FindComponents<Component>()) c->Reflect(inspector);
            ImGui::End();
            ImGui::EndFrame();
        }
        return inspector.Edits();
    }
};

}  // namespace

TEST(FieldInspector, AHundredFramesOfReadingCountNoShapeOrLayoutWrites) {
    Scene scene;
    SceneNode* wall = scene.CreateNode("Wall");
    wall->AddComponent<BoxCollider>()->size = Vec3{2, 3, 4};
    scene.CreateNode("Ball")->AddComponent<SphereCollider>()->radius = 0.5f;
    scene.CreateNode("Pole")->AddComponent<CapsuleCollider>()->direction = CapsuleDirection::Z;
    scene.CreateNode("Panel")->AddComponent<RectTransform>()->sizeDelta = Vec2{300, 80};
    uint64_t shapes = ShapeFieldWrites::count, layout = LayoutFieldWrites::count;

    InspectorFrames overlay;
    EXPECT_EQ(overlay.Walk(scene, 100), 0);
    EXPECT_EQ(ShapeFieldWrites::count, shapes);
    EXPECT_EQ(LayoutFieldWrites::count, layout);
    EXPECT_EQ(wall->GetComponent<BoxCollider>()->size.Get(), (Vec3{2, 3, 4}));
}

// A visitor that does change a value (as a scene load or an edit in the panel does) is
// still seen by the counters, once per changed field.
TEST(FieldInspector, AChangedValueStillCountsAsOneWrite) {
    struct Doubler final : FieldVisitor {
        void Field(const char*, bool&) override {}
        void Field(const char*, int&) override {}
        void Field(const char*, float& v) override { v *= 2; }
        void Field(const char*, std::string&) override {}
        void Field(const char*, Vec2&) override {}
        void Field(const char*, Vec3&) override {}
        void Field(const char*, Vec3Int&) override {}
        void Field(const char*, Quat&) override {}
        void Field(const char*, Color&) override {}
        void Field(const char*, std::vector<float>&) override {}
        void Field(const char*, std::vector<int>&) override {}
        void Field(const char*, std::vector<std::string>&) override {}
        void Field(const char*, std::vector<Vec3>&) override {}
        void Field(const char*, TemplateRef&) override {}
        void RefField(const char*, RefSlot&) override {}
        void RefListField(const char*, RefListSlot&) override {}
        void RecordListField(const char*, RecordListSlot&) override {}
        void EnumField(const char*, int&, const std::vector<std::string>&) override {}
        using FieldVisitor::Field;
    } doubler;
    Scene scene;
    auto* ball = scene.CreateNode("Ball")->AddComponent<SphereCollider>();
    ball->radius = 0.5f;
    uint64_t before = ShapeFieldWrites::count;
    ball->Reflect(doubler);
    EXPECT_FLOAT_EQ(ball->radius, 1.0f);
    EXPECT_EQ(ShapeFieldWrites::count, before + 1);
}
