// Fuzz target: a scene file's text, loaded against the game's assets folder (so
// the templates real scenes name are found) with every component type known.
#include "engine/app/engine.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene_loader.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::SetUp();
    Layers::Reset();
    Engine engine;
    std::string text(reinterpret_cast<const char*>(data), size);
    SceneLoader::LoadText(text, "fuzz.json", TARVO_ASSETS_DIR, engine.GetScene());
    return 0;
}
