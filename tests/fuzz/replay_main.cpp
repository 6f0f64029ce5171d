// Runs a fuzz target over files instead of under the fuzzing engine: every file
// named on the command line, and every file inside the folders named, in name
// order. The ordinary build runs each corpus through its target this way.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/io/read_file.h"
#include "tests/fuzz/fuzz_support.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::set<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        fs::path p = argv[i];
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            for (auto& e : fs::recursive_directory_iterator(p, ec))
                if (e.is_regular_file()) files.insert(e.path());
        } else if (fs::is_regular_file(p, ec)) {
            files.insert(p);
        } else {
            std::fprintf(stderr, "replay: %s: no such file or folder\n", argv[i]);
            return 2;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 2;
    }
    for (const auto& f : files) {
        std::string bytes, why;
        if (!FileRead::ReadCapped(f, 64u << 20, bytes, &why)) {
            std::fprintf(stderr, "replay: %s: %s\n", f.c_str(), why.c_str());
            return 2;
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("replay: %zu inputs, no crash\n", files.size());
    return 0;
}
