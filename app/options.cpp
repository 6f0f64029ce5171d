#include "app/options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
    CLI::App app{"Tarvo: a delivery game in a small city, and a grid town builder"};
    app.add_option("mode", o.mode, "delivery (default) or town")
        ->check(CLI::IsMember({"delivery", "town"}));
    app.add_flag("--headless", o.headless, "run without a window or sound device");
    app.add_flag("--autopilot", o.autopilot, "let the bot play (delivery)");
    app.add_flag("--stats", o.stats, "print frame, allocation and pace figures at the end");
    app.add_option("--input", o.input, "replay a script of input commands")
        ->check(CLI::ExistingFile);
    app.add_option("--screenshot", o.screenshot, "write the last frame to this PNG file");
    app.add_option("--frames", o.frames, "frames to render before the screenshot")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--seed", o.seed, "seed of the shared random source");
    app.add_option("--data-dir", o.dataDir, "where settings and the log live");
    app.add_option("--level", o.level, "level index to start (0-2)")->check(CLI::Range(0, 2));
    app.add_option("--levels", o.levels, "levels to win before an autopilot run ends")
        ->check(CLI::PositiveNumber);
    app.add_option("--max-minutes", o.maxMinutes, "game-time limit of a headless run")
        ->check(CLI::PositiveNumber);
    app.add_option("--dump-town", o.dumpTown, "write the town as JSON after the script (town)");
    app.add_option("--scene", o.scene, "play this scene file instead of the mode's own (the city, the town)")
        ->check(CLI::ExistingFile);
    app.add_option("--town", o.town,
                   "the town file to open and save (town); the town to ride (delivery)");
    app.add_option("--town-code", o.townCode, "ride the city of this town share code (delivery)")
        ->excludes("--town");
    app.add_option("--export-city", o.exportCity,
                   "write the city scene made from the town and exit (town)");
    app.add_option("--grid", o.grid, "an empty N x N town, 10 <= N <= 256 (town)");
    app.add_flag("--export-code", o.exportCode, "print the saved town's share code and exit (town)");
    app.add_option("--import-code", o.importCode, "load this share code into the town (town)");
    app.add_option("--dump-steps", o.dumpSteps,
                   "write one JSON line with the town after each change of it (town)");
    auto* record = app.add_option("--record", o.record,
                                  "write the run's input, frame times and state checks to FILE");
    app.add_option("--replay", o.replay, "play a recording back exactly (exit 3 when it parts)")
        ->excludes(record)
        ->excludes("--input")
        ->excludes("--autopilot");
    app.add_option("--frame-time", o.frameTimes,
                   "seconds headless frames take, in turn, instead of 1/60 (comma-separated)")
        ->delimiter(',')
        ->check(CLI::Range(0.0f, 1.0f / 3));
    app.add_option("--trace", o.trace, "write one JSON line per frame to this file (delivery)");
    app.add_flag("--draw-all", o.drawAll,
                 "draw every frame, offscreen when headless, without writing a screenshot (delivery)");
    std::string size;
    app.add_option("--size", size, "the window or offscreen picture, WxH (default 1280x720)")
        ->check([](const std::string& text) -> std::string {
            int w = 0, h = 0;
            char end = 0;
            if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &end) != 2 || w < 64 || h < 64 ||
                w > 8192 || h > 8192)
                return "expected WxH, each 64 to 8192 pixels, as 1280x720";
            return "";
        });
    app.footer(
        "Controls (delivery): the on-screen stick, or the arrow keys / WASD, steers the bike;\n"
        "Escape or the back key pauses (Resume, Retry level, Settings, Quit); F11 or Alt+Enter\n"
        "switches full screen; the settings panel (splash or pause) switches sound, music,\n"
        "full screen and the language. Closing the window or Ctrl+C ends any run.\n"
        "Input script commands: wait N, stick H V, click PATH, key NAME (any SDL key name,\n"
        "e.g. escape, f11, alt+return), focus off|on, background, foreground; in the town:\n"
        "mode road|house|special, press X Z, drag X Z, release.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    if (!size.empty()) std::sscanf(size.c_str(), "%dx%d", &o.width, &o.height);
    return std::nullopt;
}
