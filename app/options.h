// The command line of the tarvo executable.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Options {
    std::string mode = "delivery";  // "delivery" or "town"
    bool headless = false;
    bool autopilot = false;
    std::optional<std::string> input;       // scripted input file
    std::optional<std::string> screenshot;  // PNG to write after `frames`
    int frames = 0;
    std::optional<unsigned> seed;
    std::optional<std::string> dataDir;
    std::optional<int> level;  // level index to start
    int levels = 1;            // levels to win in an autopilot run
    double maxMinutes = 30;    // game-time limit of a headless run
    std::optional<std::string> dumpTown;
    std::optional<std::string> scene;   // scene file instead of the mode's own (the city or the town)
    std::optional<std::string> record;  // recording to write
    std::optional<std::string> replay;  // recording to play back
    std::vector<float> frameTimes;      // headless frames take these seconds in turn (delivery)
    std::optional<std::string> town;   // the town file to open and save (town)
    std::optional<int> grid;           // an N x N town (town)
    bool exportCode = false;           // print the saved town's share code and exit (town)
    std::optional<std::string> importCode;  // load this share code (town)
    std::optional<std::string> dumpSteps;   // one town dump line per change (town)
    std::optional<std::string> townCode;    // ride the city of this share code (delivery)
    std::optional<std::string> exportCity;  // write the town's city scene and exit (town)
    std::string rideCode;                   // set by the program: the code of the town being ridden
    bool backToBuilder = false;             // set by the program: the ride began in the builder
    std::optional<std::string> trace;   // one JSON line per frame (delivery)
    bool stats = false;                 // print the run's figures at its end
    bool drawAll = false;  // draw every frame (offscreen without a display) without a screenshot
    int width = 1280, height = 720;  // --size WxH: the window or offscreen picture
    std::vector<std::string> given;  // the options named on the command line, in order
};

// Reads the arguments after the program name. Nothing when the run goes on; an empty text
// for --help and --version (their text in `output`); else the one line that says what is
// wrong ("tarvo: --levels: 'abc' is not a whole number").
std::optional<std::string> ReadOptions(const std::vector<std::string>& args, Options& out,
                                       std::string* output);

// The first option of `given` that belongs to the other mode than `mode`, as the line that
// says so ("tarvo: --grid: belongs to the town builder, not to the delivery game"); nothing
// when all fit. A replay checks again once its file named the mode.
std::optional<std::string> CheckOptionModes(const Options& options);

// Parses argv; on --help, --version or a bad option prints the text and returns the exit
// status to leave with (0, or 2 for a mistake), otherwise returns nothing.
std::optional<int> ParseOptions(int argc, char** argv, Options& out);

// "0.1.0": the project's version, set once in CMake.
std::string_view TarvoVersion();
