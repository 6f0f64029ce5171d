// The option table, the value checks its entries share, and the help made from it.
#include "app/option_table.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include "builder/town_session.h"

namespace {

// Bounds at or past this read "or more": no run comes near them.
constexpr long long NoUpperBound = std::numeric_limits<int>::max();

std::string Quoted(const std::string& value) {
    return "'" + value + "'";
}

// The upper bound is left unsaid when it is NoUpperBound: 0 with it gives "0 or more", while 64
// and 8192 give "64 to 8192".
std::string RangeText(long long lo, long long hi) {
    if (hi == NoUpperBound) return std::to_string(lo) + " or more";
    return std::to_string(lo) + " to " + std::to_string(hi);
}

// A whole number in [lo, hi]; the text names what is wrong.
std::string ParseWhole(const std::string& text, long long lo, long long hi, long long& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // from_chars skips no spaces and takes no plus sign, so " 5" and "+5" are refused here, as is
    // "12x", where it stops at the x. Empty text needs its own test, because there ptr equals end.
    if (text.empty() || ptr != end) return Quoted(text) + " is not a whole number";
    // A number too big for long long still has all its digits read, so it passes the test above
    // and is reported as out of range, not as no number. In that case out keeps its old value, so
    // ec has to be looked at too.
    if (ec == std::errc::result_out_of_range || out < lo || out > hi)
        return Quoted(text) + " is out of range (" + RangeText(lo, hi) + ")";
    return "";
}

// The field is written only when the text is good, so a refused value leaves the default in place.
// The cast does no check of its own: the caller's bounds must fit in T.
template <typename T>
std::string StoreWhole(const std::string& text, long long lo, long long hi, T& field) {
    long long n = 0;
    std::string wrong = ParseWhole(text, lo, hi, n);
    if (wrong.empty()) field = static_cast<T>(n);
    return wrong;
}

// Chosen over the template above for optional fields, since it is the more specialised one. T is
// then the inner type, and the field stays empty when the text is refused, so "not given" can
// still be told from any number.
template <typename T>
std::string StoreWhole(const std::string& text, long long lo, long long hi,
                       std::optional<T>& field) {
    long long n = 0;
    std::string wrong = ParseWhole(text, lo, hi, n);
    if (wrong.empty()) field = static_cast<T>(n);
    return wrong;
}

// A finite number; `positive` refuses zero and below.
std::string ParseNumber(const std::string& text, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    // strtod takes more than a plain number. The end test refuses "3s", isfinite refuses "1e400",
    // which overflows to infinity, and the letter search refuses hexadecimal such as "0x10" as
    // well as "inf" and "nan". An exponent such as "1e3" is still accepted.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(out) ||
        text.find_first_of("xXnNiI") != std::string::npos)
        return Quoted(text) + " is not a number";
    return "";
}

std::string StorePositive(const std::string& text, double& field) {
    // ParseNumber writes its result even for text it refuses, so it gets a local and the field
    // changes only after both checks.
    double v = 0;
    if (auto wrong = ParseNumber(text, v); !wrong.empty()) return wrong;
    if (v <= 0) return Quoted(text) + " is out of range (more than 0)";
    field = v;
    return "";
}

// Frame times: seconds from 0 to a third of a second, comma-separated.
std::string StoreFrameTimes(const std::string& text, std::vector<float>& field) {
    // Collected apart from the field, so a mistake in the third time does not leave the first two
    // stored.
    std::vector<float> times;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // For "0.1,0.2" the first part runs from 0 to the comma at 3, and the second starts at 4
        // and takes the rest, since substr with npos reads to the end. A trailing or doubled comma
        // gives an empty part, which ParseNumber refuses.
        std::string part = text.substr(start, comma == std::string::npos ? comma : comma - start);
        double v = 0;
        if (auto wrong = ParseNumber(part, v); !wrong.empty()) return wrong;
        // The limit is a full third, a little above the 0.333 in the message, so "0.333" passes
        // and "0.334" does not.
        if (v < 0 || v > 1.0 / 3) return Quoted(part) + " is out of range (0 to 0.333 seconds)";
        times.push_back(float(v));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    field = std::move(times);
    return "";
}

// "WxH": a picture size, each side 64 to 8192 pixels.
std::string StoreSize(const std::string& text, int& width, int& height) {
    // Split at the first small x. In "1280x720x2" the second part is "720x2", which is not a whole
    // number, so the size is refused; "1280X720" has no small x at all.
    size_t x = text.find('x');
    long long w = 0, h = 0;
    if (x == std::string::npos || !ParseWhole(text.substr(0, x), 64, 8192, w).empty() ||
        !ParseWhole(text.substr(x + 1), 64, 8192, h).empty())
        return Quoted(text) + " is not a size WxH with sides of 64 to 8192 pixels (1280x720)";
    // Both sides are parsed before either is stored, so a bad height cannot leave a new width
    // beside the old height.
    width = int(w);
    height = int(h);
    return "";
}

// A file the run reads: it must be there and be a file.
std::string StoreExistingFile(const std::string& text, std::optional<std::string>& field) {
    // With the error code, status reports a missing path in its result instead of throwing. The
    // check is made while the options are read, so a mistyped name ends the run before anything
    // starts.
    std::error_code ec;
    auto status = std::filesystem::status(text, ec);
    if (text.empty() || !std::filesystem::exists(status)) return Quoted(text) + " does not exist";
    if (std::filesystem::is_directory(status)) return Quoted(text) + " is a folder, not a file";
    field = text;
    return "";
}

std::string StoreText(const std::string& text, std::optional<std::string>& field) {
    // Only empty text is refused. Whether a file can be written or a share code read is not tested
    // here, so such errors can appear only when the value is used.
    if (text.empty()) return "the value is empty";
    field = text;
    return "";
}

// Short names for the rows below. The mode also picks the heading in the help, where an option of
// both modes is listed once, under a heading of its own.
constexpr OptionMode Both = OptionMode::Both;
constexpr OptionMode Delivery = OptionMode::Delivery;
constexpr OptionMode Town = OptionMode::Town;

// New options go here: the parser, --help and the manual's test all follow this table.
const OptionEntry Table[] = {
    {"--headless", "", Both, "no window and no sound device",
     [](Options& o, const std::string&) { return (o.headless = true, std::string()); }},
    {"--input", "FILE", Both, "replay a script of input commands (see below)",
     [](Options& o, const std::string& v) { return StoreExistingFile(v, o.input); }},
    {"--screenshot", "FILE.png", Both, "write the last frame of the run to this PNG file",
     [](Options& o, const std::string& v) { return StoreText(v, o.screenshot); }},
    {"--frames", "N", Both,
     "frames to run before the screenshot (only the first and the written one are drawn)",
     [](Options& o, const std::string& v) { return StoreWhole(v, 0, NoUpperBound, o.frames); }},
    {"--seed", "S", Both, "seed of the shared random source (same seed, same run)",
     [](Options& o, const std::string& v) { return StoreWhole(v, 0, 4294967295LL, o.seed); }},
    {"--data-dir", "DIR", Both, "where settings, the log and the town live",
     [](Options& o, const std::string& v) { return StoreText(v, o.dataDir); }},
    {"--scene", "FILE", Both, "play this scene file instead of the mode's own (a city, a town)",
     [](Options& o, const std::string& v) { return StoreExistingFile(v, o.scene); }},
    {"--record", "FILE", Both, "write the run's input, frame times and state checks to FILE",
     [](Options& o, const std::string& v) { return StoreText(v, o.record); }},
    {"--replay", "FILE", Both, "play a recording back exactly (exit 3 when it parts from it)",
     [](Options& o, const std::string& v) { return StoreExistingFile(v, o.replay); }},
    {"--stats", "", Both, "print frame, allocation and pace figures after the summary",
     [](Options& o, const std::string&) { return (o.stats = true, std::string()); }},
    {"--draw-all", "", Both,
     "draw every frame (offscreen when headless) without writing a screenshot",
     [](Options& o, const std::string&) { return (o.drawAll = true, std::string()); }},
    {"--size", "WxH", Both, "the window or offscreen picture, 64 to 8192 pixels a side (1280x720)",
     [](Options& o, const std::string& v) { return StoreSize(v, o.width, o.height); }},
    {"--autopilot", "", Delivery, "the bot plays the delivery game",
     [](Options& o, const std::string&) { return (o.autopilot = true, std::string()); }},
    {"--levels", "N", Delivery, "levels to win before an autopilot run ends (default 1)",
     [](Options& o, const std::string& v) { return StoreWhole(v, 1, NoUpperBound, o.levels); }},
    {"--level", "N", Delivery, "level index to start (0 to 2)",
     [](Options& o, const std::string& v) { return StoreWhole(v, 0, 2, o.level); }},
    {"--max-minutes", "M", Delivery, "game-time limit of a headless run (default 30)",
     [](Options& o, const std::string& v) { return StorePositive(v, o.maxMinutes); }},
    {"--trace", "FILE", Delivery, "write one JSON object per frame to FILE",
     [](Options& o, const std::string& v) { return StoreText(v, o.trace); }},
    {"--frame-time", "S,S,...", Delivery,
     "headless frames take these seconds in turn instead of 1/60 (0 to 0.333 each)",
     [](Options& o, const std::string& v) { return StoreFrameTimes(v, o.frameTimes); }},
    {"--town", "FILE", Both,
     "the town file to open and save (town; default town.tvt in the data directory); the "
     "town whose city to ride (delivery)",
     [](Options& o, const std::string& v) { return StoreText(v, o.town); }},
    {"--town-code", "CODE", Delivery, "ride the city of this town share code",
     [](Options& o, const std::string& v) { return StoreText(v, o.townCode); }},
    {"--export-city", "OUT.json", Town, "write the city scene made from the town and exit",
     [](Options& o, const std::string& v) { return StoreText(v, o.exportCity); }},
    {"--grid", "N", Town, "an N x N town (10 to 256), kept in town-N.tvt unless --town is given",
     [](Options& o, const std::string& v) {
         // The builder's own limits are used here, but the help text of this row states them in
         // figures and has to be changed along with them.
         return StoreWhole(v, MinGridSide, MaxGridSide, o.grid);
     }},
    {"--dump-town", "OUT.json", Town, "write the town as JSON after the script",
     [](Options& o, const std::string& v) { return StoreText(v, o.dumpTown); }},
    {"--dump-steps", "OUT.jsonl", Town, "write one JSON line with the town after each change",
     [](Options& o, const std::string& v) { return StoreText(v, o.dumpSteps); }},
    {"--export-code", "", Town, "print the share code of the saved town and exit",
     [](Options& o, const std::string&) { return (o.exportCode = true, std::string()); }},
    {"--import-code", "CODE", Town, "load a share code into the town",
     [](Options& o, const std::string& v) { return StoreText(v, o.importCode); }},
};

// These rows are only text for the help and for readers of ScriptCommandTable. Unlike the option
// rows they carry no function, so adding a row does not make a command work.
const ScriptCommandSpec Commands[] = {
    {"wait N", Both, "let N frames pass"},
    {"key NAME", Both, "press and release a key: any SDL key name, + for modifiers (ctrl+z)"},
    {"focus off|on", Both, "the window loses or regains the focus"},
    {"background", Both, "the application goes to the background"},
    {"foreground", Both, "the application comes back"},
    {"stick H V", Delivery, "hold the stick at that deflection (stick 0 0 lets go)"},
    {"click PATH", Delivery, "press and release the UI node at that path"},
    {"mode road|house|special|bulldoze", Town, "pick a mode"},
    {"press X Z", Town, "press the pointer over the ground point (X, 0, Z)"},
    {"drag X Z", Town, "move the held pointer over the ground point (X, 0, Z)"},
    {"release", Town, "let the pointer go"},
    {"undo", Town, "undo the last step"},
    {"redo", Town, "redo the step undone last"},
    {"zoom F", Town, "one wheel step of F (positive zooms in)"},
    {"copy-code", Town, "put the town's share code on the clipboard"},
    {"paste-code CODE", Town, "replace the town with a share code"},
};

// "  LEFT   RIGHT", the right column wrapped at 80 characters.
void AppendColumns(std::string& out, std::string_view left, std::string_view right) {
    constexpr size_t Indent = 28, Width = 80;
    std::string line = "  " + std::string(left);
    // Two blanks must remain between the columns, so a left text of up to 24 characters shares its
    // line with the help. A longer one, such as "mode road|house|special|bulldoze" with 32, gets a
    // line to itself and the help starts below it.
    if (line.size() + 2 > Indent) {
        out += line + "\n";
        line.clear();
    }
    // Pads the left text to column 28, or makes a blank margin when it was already written out
    // above.
    line.resize(Indent, ' ');
    size_t start = 0;
    while (start < right.size()) {
        size_t room = Width - Indent, end = right.size();
        if (end - start > room) {
            // The search begins one past the last column that fits, so a word ending exactly at
            // the edge stays whole: with room for 52, a space at offset 52 gives a full line.
            end = right.rfind(' ', start + room);
            // A single word longer than the column has no space to break at and is cut at the
            // edge. This also keeps end beyond start, so each pass moves on and the loop ends.
            if (end == std::string_view::npos || end <= start) end = start + room;
        }
        out += line + std::string(right.substr(start, end - start)) + "\n";
        line.assign(Indent, ' ');
        // The space at the break is dropped, or the next line would begin one column too far in.
        // After a cut inside a word nothing is skipped, so no letter is lost.
        start = end < right.size() && right[end] == ' ' ? end + 1 : end;
    }
}

}  // namespace

// A view of the constant table, which lives as long as the program, so callers may keep it and
// pointers to its entries.
std::span<const OptionEntry> OptionTable() {
    return Table;
}

std::span<const ScriptCommandSpec> ScriptCommandTable() {
    return Commands;
}

// The name must match in full, dashes included; a shortened option finds nothing. The result
// points into the table and is not the caller's to free. --help and --version are not in the
// table, so they give null here and a caller has to deal with them itself.
const OptionEntry* FindOption(std::string_view name) {
    for (const OptionEntry& entry : Table)
        if (entry.name == name) return &entry;
    return nullptr;
}

std::string_view ModeName(OptionMode mode) {
    switch (mode) {
        case OptionMode::Delivery:
            return "the delivery game";
        case OptionMode::Town:
            return "the town builder";
        case OptionMode::Both:
            break;
    }
    // Reached through the break for Both. With no default in the switch, a compiler can warn when
    // a new mode has no case.
    return "both modes";
}

std::string HelpText() {
    std::string out =
        "Usage: tarvo [delivery|town] [options]\n"
        "Tarvo: a delivery game in a small city (delivery, the default), and a grid town\n"
        "builder (town).\n";
    // The table is gone through once for each mode, so its rows need not be grouped: the help
    // gathers them under their headings and keeps the table's order within each. A new mode has to
    // be added to this list, and to the one for script commands, or its rows are not printed.
    for (OptionMode mode : {OptionMode::Both, OptionMode::Delivery, OptionMode::Town}) {
        out += "\nOptions of " + std::string(ModeName(mode)) + ":\n";
        for (const OptionEntry& entry : Table) {
            if (entry.mode != mode) continue;
            std::string left(entry.name);
            // Switches have an empty value name and get no trailing space, so "--headless" stands
            // alone while "--frames" becomes "--frames N".
            if (!entry.value.empty()) left += " " + std::string(entry.value);
            AppendColumns(out, left, entry.help);
        }
    }
    out += "\nOther options:\n";
    // Written by hand because these two have no row in the table; changing them means changing
    // this text too.
    AppendColumns(out, "--help", "print this help and exit");
    AppendColumns(out, "--version", "print the version and exit");
    out += "\nInput scripts (--input FILE) hold one command a line; # starts a comment.\n";
    for (OptionMode mode : {OptionMode::Both, OptionMode::Delivery, OptionMode::Town}) {
        out += "Script commands of " + std::string(ModeName(mode)) + ":\n";
        for (const ScriptCommandSpec& command : Commands)
            if (command.mode == mode) AppendColumns(out, command.syntax, command.help);
    }
    // This part is plain text and does not follow the tables. The exit codes are fixed numbers in
    // the code that ends the run, such as StatusNotSaved in main.cpp, so a change there must be
    // repeated here.
    out +=
        "\nControls: the on-screen stick, the arrow keys or WASD steer the bike; Escape\n"
        "pauses; F11 or Alt+Enter switches full screen; F12 saves a screenshot; F1 shows\n"
        "the debug overlay. In the town: drag roads, Ctrl+Z undo, Ctrl+Y redo, the wheel\n"
        "zooms.\n"
        "\nExit status: 0 done (in the delivery game: the asked levels won), 1 the\n"
        "delivery game did not win them, 2 could not start (a bad command line names the\n"
        "option: \"tarvo: --levels: 'abc' is not a whole number\"), 3 a replay parted\n"
        "from its recording, 4 the progress could not be saved.\n";
    return out;
}
