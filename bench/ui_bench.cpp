// Cost of the UI's share of a frame: layout of every rectangle and one pointer routing pass
// (a raycast over every graphic in draw order) on a screen of nested panels.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/app/engine.h"
#include "engine/render/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"

namespace {

// `panels` panels of 10 buttons, each with an icon and a label: 31 graphics per panel.
void BuildScreen(Scene& scene, int panels) {
    SceneNode* canvas = scene.CreateNode("Canvas");
    canvas->AddComponent<CanvasScaler>();
    canvas->AddComponent<Canvas>();
    for (int p = 0; p < panels; ++p) {
        SceneNode* panel = scene.CreateNode("Panel", &canvas->GetTransform());
        auto* pr = panel->AddComponent<RectTransform>();
        pr->anchorMin = {0, 0};
        pr->anchorMax = {1, 1};
        pr->sizeDelta = {-20.0f * float(p % 10), -10};
        panel->AddComponent<Image>();
        for (int b = 0; b < 10; ++b) {
            SceneNode* button = scene.CreateNode("Button", &panel->GetTransform());
            auto* br = button->AddComponent<RectTransform>();
            br->sizeDelta = {120, 40};
            br->SetAnchoredPosition({float(b * 20 - 100), float(p * 5 - 200)});
            button->AddComponent<Image>();
            button->AddComponent<Button>();
            SceneNode* icon = scene.CreateNode("Icon", &button->GetTransform());
            icon->AddComponent<Image>()->raycastTarget = false;
            SceneNode* label = scene.CreateNode("Label", &button->GetTransform());
            label->AddComponent<Text>()->text = "OK";
        }
    }
}

void BM_UIFrame(benchmark::State& state) {
    Screen::SetSize(1280, 720);
    Engine engine;
    auto& ui = engine.AddModule(std::make_unique<UIModule>());
    BuildScreen(engine.GetScene(), int(state.range(0)));
    float x = 0;
    for (auto _ : state) {
        x = x > 1200 ? 0 : x + 7;
        ui.FeedPointer({false, true, false, {x, 360}});
        ui.BeginFrame();
        benchmark::DoNotOptimize(ui.Events().IsPointerOverGameObject());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UIFrame)->Arg(1)->Arg(10)->Arg(30);

}  // namespace
