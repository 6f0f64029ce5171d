// Fuzz target: an input script, parsed and then replayed frame by frame with
// resolvers that find some of what it names and miss the rest.
#include <functional>

#include "engine/input/input_state.h"
#include "engine/input/scripted_input.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::SetUp();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto script = ParseInputScript(text, "fuzz.txt", &error);
    if (!script) return 0;
    ScriptedInput input(std::move(*script));
    auto found = [](const std::string& s) -> std::optional<Vec2> {
        if (std::hash<std::string>{}(s) % 3 == 0) return std::nullopt;
        return Vec2{float(s.size() % 1280), float(s.size() % 720)};
    };
    input.resolveUiPath = found;
    input.resolveModeButton = found;
    input.resolveWorldPoint = [](Vec3 w) -> std::optional<Vec2> {
        if (w.x < 0) return std::nullopt;
        return Vec2{w.x, w.z};
    };
    InputState state;
    state.SetScreenSize({1280, 720});
    // Long waits are cut short: the replay's steps, not its length, are under test.
    for (int frame = 0; frame < 5000 && !input.Finished(); ++frame) {
        state.BeginFrame();
        input.Poll(state);
        state.EndFrame(1.0f / 60);
        (void)state.Axis("Horizontal");
    }
    return 0;
}
