// Running `tarvo town --headless` in a scratch folder for the town file and exit tests: the
// status, the output, the step lines and the dump of the town.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/tarvo_process.h"
#include "tests/temp_dir.h"

namespace TownRunning {

namespace fs = std::filesystem;

using TarvoProcess::ReadFile;
using Outcome = TarvoProcess::Result;

// `tarvo ARGS` with the data folder `dir`/data (unless the args give one), stdout and
// stderr kept apart.
inline Outcome Tarvo(const TempDir& dir, std::vector<std::string> args, bool dataDir = true) {
    if (dataDir) {
        args.push_back("--data-dir");
        args.push_back((dir / "data").string());
    }
    return TarvoProcess::RunTarvo(args);
}

// Writes a script of input commands and returns its path.
inline std::string Script(const TempDir& dir, const std::string& text,
                          const std::string& name = "script.txt") {
    fs::path path = dir / name;
    TarvoProcess::WriteFile(path, text);
    return path.string();
}

// `tarvo town --headless --input SCRIPT --dump-town ... --dump-steps ...` plus `extra`.
struct TownRun : Outcome {
    nlohmann::json town;                // the dump at the end
    std::vector<nlohmann::json> steps;  // one per change
    // The "change" of every step line.
    std::vector<std::string> Changes() const {
        std::vector<std::string> out;
        for (const auto& s : steps) out.push_back(s["change"]);
        return out;
    }
};

inline TownRun Town(const TempDir& dir, const std::string& script,
                    const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"town",         "--headless",
                                  "--seed",       "1",
                                  "--input",      Script(dir, script),
                                  "--dump-town",  (dir / "town.json").string(),
                                  "--dump-steps", (dir / "steps.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    fs::remove(dir / "town.json");
    TownRun run;
    static_cast<Outcome&>(run) = Tarvo(dir, args);
    run.town = nlohmann::json::parse(ReadFile(dir / "town.json"), nullptr, false);
    std::istringstream lines(ReadFile(dir / "steps.jsonl"));
    for (std::string line; std::getline(lines, line);)
        run.steps.push_back(nlohmann::json::parse(line, nullptr, false));
    return run;
}

}  // namespace TownRunning
