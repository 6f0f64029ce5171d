// Running the tarvo program from a test and reading what it left: its exit status, its
// standard output (whole and as lines) and its standard error, plus the small file helpers
// the whole-game tests share. Header-only: both test programs include it.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/file_text.h"
#include "tests/temp_dir.h"

namespace TarvoProcess {

namespace fs = std::filesystem;

using TestFiles::ReadFile;
using TestFiles::WriteFile;

// A path (or any word) as one shell word, a quote inside it kept as it is.
inline std::string Quoted(const fs::path& path) {
    std::string quoted = "'";
    for (char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct Result {
    int status = -1;                 // the exit status; -1 when it did not exit normally
    std::string out;                 // standard output
    std::string err;                 // standard error
    std::vector<std::string> lines;  // standard output split at line ends
};

struct Options {
    // The working folder of the run; the test's own when empty.
    fs::path cwd;
    // Words for env(1) before the program: "NAME=value" sets a variable, "-u NAME" (given
    // before any setting) takes one away.
    std::vector<std::string> env;
    // False for the drawing runs: the software GL driver keeps a few small allocations to
    // the end, which the sanitizer's leak check would report.
    bool leakCheck = true;
};

inline Options InFolder(const fs::path& cwd) {
    Options options;
    options.cwd = cwd;
    return options;
}

inline Options WithEnvironment(std::vector<std::string> env) {
    Options options;
    options.env = std::move(env);
    return options;
}

inline Options WithoutLeakCheck() {
    Options options;
    options.leakCheck = false;
    return options;
}

// Runs the program with `args`, already written for the shell (quote paths with Quoted).
inline Result RunTarvo(const std::string& args, const Options& options = {}) {
    TempDir streams;
    std::string command;
    if (!options.cwd.empty()) command += "cd " + Quoted(options.cwd) + " && ";
    if (!options.env.empty() || !options.leakCheck) {
        command += "env ";
        for (const std::string& word : options.env) command += Quoted(word) + " ";
        if (!options.leakCheck) command += "ASAN_OPTIONS=detect_leaks=0 ";
    }
    command += Quoted(TARVO_BINARY) + " " + args + " >" + Quoted(streams / "out.txt") + " 2>" +
               Quoted(streams / "err.txt");
    int raw = std::system(command.c_str());
    Result result;
    result.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadFile(streams / "out.txt");
    result.err = ReadFile(streams / "err.txt");
    std::istringstream in(result.out);
    for (std::string line; std::getline(in, line);) result.lines.push_back(line);
    return result;
}

// Runs the program with each of `args` as one word.
inline Result RunTarvo(const std::vector<std::string>& args, const Options& options = {}) {
    std::string joined;
    for (const std::string& a : args) joined += (joined.empty() ? "" : " ") + Quoted(a);
    return RunTarvo(joined, options);
}

}  // namespace TarvoProcess
