// Fuzz target: a glTF binary read by the model loader, as any scene or recording
// may name one. The loader must refuse what it cannot read, in time and memory
// bounded by the input, and never crash.
#include <cstdint>
#include <vector>

#include "engine/log/log.h"
#include "engine/render/model.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        Log::SetConsole(false);
        return true;
    }();
    (void)quiet;
    std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    auto model = Model::FromBytes(bytes, "fuzz.glb", &error);
    // A model that loads holds only what its checks let through.
    if (model)
        for (const ModelMesh& mesh : model->meshes)
            for (const ModelPart& part : mesh.parts)
                for (uint32_t i : part.indices)
                    if (i >= part.vertices.size()) __builtin_trap();
    return 0;
}
