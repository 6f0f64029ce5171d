// The UI module takes the pointer from the engine's input module in the frame it was
// polled, whichever of the two modules was added first.
#include <gtest/gtest.h>

#include <memory>

#include "engine/app/engine.h"
#include "engine/input/input_module.h"
#include "engine/input/programmatic_input.h"
#include "engine/render/render_components.h"
#include "engine/render/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_module.h"

namespace {

// Runs a press and a release through a real input module, once with each module order, and allows
// exactly one frame for each step. If the UI read the pointer before the input module had polled
// it, the checks would see the previous frame's state and fail. Each pass builds its own engine,
// so nothing carries over between the two orders.
TEST(UIInput, ThePointerReachesTheUIInTheFrameItWasReadInEitherModuleOrder) {
    Screen::SetSize(1280, 720);
    RegisterUIComponents();
    RegisterRenderComponents();
    for (bool uiFirst : {false, true}) {
        SCOPED_TRACE(uiFirst ? "UI module added first" : "input module added first");
        Engine engine;
        auto source = std::make_unique<ProgrammaticInput>();
        // Taken before the source is moved into the input module; the object itself stays where it
        // is, so the reference remains usable while the engine lives.
        ProgrammaticInput& pointer = *source;
        UIModule* ui = nullptr;
        if (uiFirst) ui = &engine.AddModule(std::make_unique<UIModule>());
        engine.AddModule(std::make_unique<InputModule>(std::move(source)));
        if (!uiFirst) ui = &engine.AddModule(std::make_unique<UIModule>());

        Scene& scene = engine.GetScene();
        SceneNode* canvas = scene.CreateNode("Canvas");
        canvas->AddComponent<CanvasScaler>()->referenceResolution = {1280, 720};
        canvas->AddComponent<Canvas>();
        SceneNode* node = scene.CreateNode("Start", &canvas->GetTransform());
        auto* rect = node->AddComponent<RectTransform>();
        // The 200 x 80 button is centred on the 1280 x 720 canvas, which puts the pointer position
        // (640, 360) in its middle.
        rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 0.5f};
        rect->sizeDelta = {200, 80};
        node->AddComponent<Image>();
        int clicks = 0;
        node->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });

        // Runs one frame before any press, so that the button is in place when the pointer goes
        // down.
        engine.RunFrames(1);
        pointer.SetPointer(true, {640, 360});
        engine.RunFrames(1);
        EXPECT_TRUE(ui->Pointer().held);
        EXPECT_EQ(ui->Events().PointerOverNode(), node);
        pointer.SetPointer(false, {640, 360});
        // The click is counted in the same frame as the release, over the node that took the
        // press.
        engine.RunFrames(1);
        EXPECT_EQ(clicks, 1);
    }
}

}  // namespace
