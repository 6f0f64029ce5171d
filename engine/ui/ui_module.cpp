// The UI module: per-frame layout and pointer routing; registration of the UI components.
#include "engine/ui/ui_module.h"

#include "engine/input/input_module.h"
#include "engine/scene/component_registry.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/empty_raycast.h"
#include "engine/ui/floating_joystick.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/localized_text.h"
#include "engine/ui/outline.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen_note.h"
#include "engine/ui/settings_notice.h"
#include "engine/ui/text.h"

void UIModule::FeedPointer(const PointerState& pointer) {
    _pointer = pointer;
}

// A pointer set through FeedPointer lasts only when no input module is found; otherwise
// PollFrame's state replaces it here.
void UIModule::BeginFrame() {
    Engine* engine = Engine::Current();
    if (InputModule* input = engine ? engine->FindModule<InputModule>() : nullptr) {
        const InputState& s = input->PollFrame();
        _pointer = ReadPointer(s);
    }
    Scene* scene = Scene::Current();
    if (scene) {
        // Layout must come first: the event system tests the pointer against the poses this pass
        // leaves.
        Layout(*scene);
        _events.Process(*scene, _pointer, true);
    }
    // Cleared even without a scene, so a press made while none is current is not delivered to the
    // next one.
    _pointer.down = false;
    _pointer.up = false;
}

void UIModule::Render() {
    if (Scene* scene = Scene::Current()) Layout(*scene);
}

void UIModule::Layout(Scene& scene) {
    const std::vector<UIDrawItem>& items = DrawItems(scene);
    // The graphics already know their rectangles unless the list or one of them changed.
    static uint64_t noted = ~uint64_t(0);
    // The static outlives the call and is shared by both passes of a frame: if BeginFrame noted
    // revision 5 and Render still finds 5, it stops here; at 6 the loop runs again.
    if (DrawItemsRevision() == noted) return;
    // Stored before the loop, so a revision raised during NoteRect differs at the next call and is
    // handled then.
    noted = DrawItemsRevision();
    for (const UIDrawItem& item : items) item.graphic->NoteRect(item.rect);
}

// A new UI component needs its own line here, or scene files and Instantiate won't know its type.
void RegisterUIComponents() {
    ComponentRegistry::Register<RectTransform>();
    ComponentRegistry::Register<EmptyRaycast>();
    ComponentRegistry::Register<Canvas>();
    ComponentRegistry::Register<CanvasScaler>();
    ComponentRegistry::Register<CanvasGroup>();
    ComponentRegistry::Register<Image>();
    ComponentRegistry::Register<RawImage>();
    ComponentRegistry::Register<Text>();
    ComponentRegistry::Register<LocalizedText>();
    ComponentRegistry::Register<Outline>();
    ComponentRegistry::Register<Button>();
    ComponentRegistry::Register<Animator>();
    ComponentRegistry::Register<Joystick>();
    ComponentRegistry::Register<FloatingJoystick>();
    ComponentRegistry::Register<SettingsNotice>();
    ComponentRegistry::Register<ScreenNote>();
}
