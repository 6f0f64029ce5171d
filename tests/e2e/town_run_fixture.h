// Running `tarvo town --headless` in a scratch folder for the town file and exit tests: the
// status, the output, the step lines and the dump of the town.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace TownRunning {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// `tarvo ARGS` with the data folder `dir`/data (unless the args give one), stdout and
// stderr kept apart.
inline Outcome Tarvo(const TempDir& dir, const std::vector<std::string>& args,
                     bool dataDir = true) {
    std::string command = std::string("'") + TARVO_BINARY + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    if (dataDir) command += " --data-dir '" + (dir / "data").string() + "'";
    command += " > '" + (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() + "'";
    int raw = std::system(command.c_str());
    Outcome run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(dir / "out.txt");
    run.err = ReadFile(dir / "err.txt");
    return run;
}

// Writes a script of input commands and returns its path.
inline std::string Script(const TempDir& dir, const std::string& text,
                          const std::string& name = "script.txt") {
    fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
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
