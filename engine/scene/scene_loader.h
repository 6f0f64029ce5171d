// Loads scenes and templates from JSON files: nodes with their transforms,
// components and the fields each component declares, references by path,
// templates by name. Every error names the file, the node path and the field.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class Scene;
class NodeTemplate;

namespace SceneLoader {

// Deepest nesting a file may have, counted in JSON levels (objects and lists)
// and in node levels (children) alike; deeper files are refused with an error.
constexpr int MaxDepth = 256;

// Loads `file` into `scene`: its layer names, its templates (files relative to
// the scene file), then its nodes, which wake once all are built. On any error
// nothing is added to the scene, each error is logged as
// "scene: <file>: <node path>: <what>" and false is returned; no exception
// leaves the loader. Files are read with a size cap; template files must lie
// in the scene file's folder or below it.
bool Load(const std::filesystem::path& file, Scene& scene,
          std::vector<std::string>* errors = nullptr);

// Starts reading and parsing `file` on another thread, for the next Load of the same file to
// take up (a run reads its scene while it opens its store). Nothing is logged or added to any
// scene until that Load; a file no Load asks for is only read.
void Prefetch(const std::filesystem::path& file);

// The same from text; `label` stands for the file in messages and `baseDir`
// resolves template files.
bool LoadText(const std::string& text, const std::string& label,
              const std::filesystem::path& baseDir, Scene& scene,
              std::vector<std::string>* errors = nullptr);

// Loads one node tree as a template named after its root node. Templates it
// names must already be known to `scene`. Null on error (logged as above).
std::shared_ptr<NodeTemplate> LoadTemplate(const std::filesystem::path& file, Scene& scene,
                                           std::vector<std::string>* errors = nullptr);

}  // namespace SceneLoader
