// The models and outlines the game has read, by asset path, kept for the program's life.
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/io/data_path.h"
#include "engine/render/model.h"

namespace ModelLibrary {
namespace {
// One lock guards both maps. Get, Outline and Clear hold it from start to end, file reading
// included, so a second thread asking for the same path waits and then finds the entry. Models()
// and Outlines() do not lock by themselves; their callers must hold it.
std::mutex gMutex;
std::map<std::string, std::shared_ptr<const Model>>& Models() {
    static std::map<std::string, std::shared_ptr<const Model>> cache;
    return cache;
}
std::map<std::string, std::shared_ptr<const ModelOutline>>& Outlines() {
    static std::map<std::string, std::shared_ptr<const ModelOutline>> cache;
    return cache;
}

// The file behind an asset path; false when the path leaves the assets folder.
bool Locate(const std::string& assetPath, std::filesystem::path& path, std::string* error) {
    path = assetPath;
    if (!path.is_relative()) return true;
    // Whole path parts are compared, so "props/../x.glb" is refused while "props/a..b.glb" passes.
    for (auto& part : path)
        if (part == "..") {
            if (error) *error = "model: " + assetPath + ": the path leaves the assets folder";
            return false;
        }
    path = DataPath::Of(path);
    return true;
}
}  // namespace

std::shared_ptr<const Model> Get(const std::string& assetPath, std::string* error) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto& cache = Models();
    // The key is the path as written: two spellings of one file get two entries.
    if (auto it = cache.find(assetPath); it != cache.end()) return it->second;
    std::filesystem::path path;
    if (!Locate(assetPath, path, error)) return nullptr;
    auto model = Model::FromFile(path.string(), assetPath, error);
    // A failed load is not kept, so the next Get tries the file again.
    if (model) cache.emplace(assetPath, model);
    return model;
}

std::shared_ptr<const ModelOutline> Outline(const std::string& assetPath, std::string* error) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto& cache = Outlines();
    if (auto it = cache.find(assetPath); it != cache.end()) return it->second;
    std::shared_ptr<ModelOutline> outline;
    // A loaded model spares reading the file. The map is searched directly because Get would lock
    // gMutex again on this thread, which std::mutex does not allow.
    if (auto it = Models().find(assetPath); it != Models().end()) {
        outline = std::make_shared<ModelOutline>();
        outline->name = assetPath;
        for (const ModelMesh& m : it->second->meshes) outline->meshes.push_back(m.name);
    } else {
        std::filesystem::path path;
        std::string bytes;
        size_t fileSize = 0;
        if (!Locate(assetPath, path, error) ||
            !ModelOutline::ReadStart(path.string(), assetPath, bytes, fileSize, error))
            return nullptr;
        // `bytes` may hold only the start of the file, so the full size goes along.
        outline = ModelOutline::FromBytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size(), assetPath, error, fileSize);
        if (!outline) return nullptr;
    }
    cache.emplace(assetPath, outline);
    return outline;
}

void Clear() {
    std::lock_guard<std::mutex> lock(gMutex);
    // This drops only the library's references; a model still held elsewhere lives on, and the
    // next Get reads the file anew.
    Models().clear();
    Outlines().clear();
}
}  // namespace ModelLibrary
