// Fuzz target: a scene file with its template files. The input holds the scene
// and then each template, separated by lines "--8<--"; the templates are written
// as t1.json, t2.json, ... beside the scene, which names them as it likes.
#include "engine/app/engine.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene_loader.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::SetUp();
    const auto& dir = Fuzz::FreshScratch();
    std::string_view all(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view Cut = "\n--8<--\n";
    int part = 0;
    for (;;) {
        size_t at = all.find(Cut);
        std::string_view body = all.substr(0, at);
        Fuzz::WriteFile(dir / (part == 0 ? "scene.json" : "t" + std::to_string(part) + ".json"),
                        body);
        if (at == std::string_view::npos || ++part > 16) break;
        all.remove_prefix(at + Cut.size());
    }
    Layers::Reset();
    Engine engine;
    SceneLoader::Load(dir / "scene.json", engine.GetScene());
    SceneLoader::LoadTemplate(dir / "t1.json", engine.GetScene());
    return 0;
}
