// Shared set-up of the fuzz targets.
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "builder/builder_components.h"
#include "engine/audio/audio_module.h"
#include "engine/io/clear_folder.h"
#include "engine/io/data_path.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_module.h"
#include "logic/logic_components.h"
#include "ui/presentation_components.h"

namespace Fuzz {

// The work sits in the initialiser of a function-local static, so the first call does it and later
// calls pass straight through; a target can therefore call this for every input.
void SetUp() {
    static bool done = [] {
        Log::SetConsole(false);
        // The fuzz programs live below the build folder, away from its data folder.
        DataPath::SetRoot(TARVO_ASSETS_DIR);
        RegisterPhysicsComponents();
        RegisterUIComponents();
        RegisterRenderComponents();
        RegisterAudioComponents();
        RegisterLogicComponents();
        RegisterPresentationComponents();
        RegisterBuilderComponents();
        return true;
    }();
    (void)done;
}

const std::filesystem::path& FreshScratch() {
    static const std::filesystem::path dir = [] {
        auto p =
            std::filesystem::temp_directory_path() / ("tarvo-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        // The folder goes with the process (a replay run leaves nothing in /tmp).
        std::atexit([] {
            // This handler was registered while the static path was still being built, so it runs
            // after that path is destroyed and must work the name out again. The error_code form
            // keeps a failed removal from throwing out of an exit handler, which would end the
            // process abnormally.
            std::error_code ec;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("tarvo-fuzz-" + std::to_string(getpid())),
                ec);
        });
        return p;
    }();
    // Clearing happens on every call, so a second call within one input also wipes what the first
    // one's user wrote.
    ClearFolder(dir);
    return dir;
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Written by length, so zero bytes inside the input reach the file.
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace Fuzz
