// Cost of reading models: the game's largest (the city, its hierarchy checked as a
// forest) and the refusal of a chain of doubled children 40 levels deep, which a
// loader that walks every way to a node would take hours over.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/io/read_file.h"
#include "engine/render/model.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

void BM_ModelCityFromBytes(benchmark::State& state) {
    std::string file;
    if (!FileRead::ReadCapped(TARVO_ASSETS_DIR "/models/city.glb", Model::MaxFileBytes, file)) {
        state.SkipWithError("assets/models/city.glb cannot be read");
        return;
    }
    std::vector<uint8_t> bytes = Bytes(file);
    for (auto _ : state) {
        std::string error;
        auto model = Model::FromBytes(bytes, "models/city.glb", &error);
        if (!model) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(model);
    }
}
BENCHMARK(BM_ModelCityFromBytes)->Unit(benchmark::kMillisecond);

// A glTF binary whose node i lists node i + 1 twice, 40 levels, a one-triangle mesh on each.
std::vector<uint8_t> DoubledChain() {
    std::string nodes;
    for (int i = 0; i < 40; ++i)
        nodes += "{\"mesh\":0,\"children\":[" + std::to_string(i + 1) + "," +
                 std::to_string(i + 1) + "]},";
    nodes += "{\"mesh\":0}";
    std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[" +
        nodes +
        "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
        "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}],"
        "\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],\"buffers\":[{\"byteLength\":36}]}";
    while (json.size() % 4) json += ' ';
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    out.insert(out.end(), {'g', 'l', 'T', 'F'});
    put(2);
    put(uint32_t(12 + 8 + json.size() + 8 + 36));
    put(uint32_t(json.size()));
    out.insert(out.end(), {'J', 'S', 'O', 'N'});
    out.insert(out.end(), json.begin(), json.end());
    put(36);
    out.insert(out.end(), {'B', 'I', 'N', 0});
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const auto* p = reinterpret_cast<const uint8_t*>(tri);
    out.insert(out.end(), p, p + sizeof tri);
    return out;
}

void BM_ModelDoubledChainRefused(benchmark::State& state) {
    std::vector<uint8_t> bytes = DoubledChain();
    for (auto _ : state) {
        std::string error;
        auto model = Model::FromBytes(bytes, "chain.glb", &error);
        if (model) state.SkipWithError("the chain was read");
        benchmark::DoNotOptimize(error);
    }
}
BENCHMARK(BM_ModelDoubledChainRefused)->Unit(benchmark::kMicrosecond);

}  // namespace
