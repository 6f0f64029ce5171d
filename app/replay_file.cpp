// Writing and reading replay files.
#include "app/replay_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>
#include <system_error>

#include "engine/io/words.h"
#include "engine/time/frame_clock.h"

namespace {

// The first word of a replay's first line; the writer and the parser share it.
constexpr const char* Magic = "tarvo-replay";

// Thrown by the parsing helpers with only the complaint itself; Parser::Run catches it and puts
// the file and line number in front.
struct LineError {
    std::string what;
};


// What a line says, for messages: printable characters only, not too long.
std::string Shown(std::string_view s) {
    std::string out;
    // Control characters and bytes outside ASCII become '?', so a damaged or binary file cannot
    // upset the terminal through an error message.
    for (char c : s.substr(0, 40)) out += (c >= 32 && c < 127) ? c : '?';
    if (s.size() > 40) out += "...";
    return out;
}

// The whole word must be the number. "12x" fails because parsing stops before its end, a value too
// big for T fails through the error code, and "-1" fails for an unsigned T, where from_chars takes
// no minus sign.
template <class T>
T Integer(std::string_view s, const char* field, T min, T max) {
    T v{};
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < min || v > max)
        throw LineError{std::string(field) + ": '" + Shown(s) + "' is not a whole number from " +
                        std::to_string(min) + " to " + std::to_string(max)};
    return v;
}

float Number(std::string_view s, const char* field) {
    float v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan", which the finite check turns away.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        throw LineError{std::string(field) + ": '" + Shown(s) + "' is not a number"};
    return v;
}

// `n` counts the leading keyword too, while the message counts only the values after it: "levels 3
// 4" has 3 words and is reported as 2 values.
void Count(const std::vector<std::string_view>& w, size_t n, const char* form) {
    if (w.size() != n)
        throw LineError{std::string(w[0]) + ": expected '" + form + "', got " +
                        std::to_string(w.size() - 1) + " values"};
}

// The rest of the line after its first `words` words.
std::string_view Rest(std::string_view line, const std::vector<std::string_view>& w, size_t words) {
    if (w.size() <= words) return {};
    // Works by pointer distance, so the words must be views into this very `line`. Blanks inside
    // the rest are kept as they stand.
    return line.substr(size_t(w[words].data() - line.data()));
}

bool ValidKey(std::string_view key) {
    if (key.empty()) return false;
    // Keys are limited to characters that cannot split a word, as a setting line is KEY VALUE
    // divided by blanks. The cast is needed because isalnum is undefined for negative char values.
    for (char c : key)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'))
            return false;
    return true;
}

// Reads both "setting" and "final" lines, which have the same form; w[0] names the right one in
// the message.
std::pair<std::string, int> Setting(const std::vector<std::string_view>& w) {
    Count(w, 3, "KEY VALUE");
    if (!ValidKey(w[1]))
        throw LineError{std::string(w[0]) + ": '" + Shown(w[1]) + "' is not a settings key"};
    return {std::string(w[1]), Integer<int>(w[2], "value", std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max())};
}

// An event's values after its kind.
void Values(const std::vector<std::string_view>& w, size_t n, const char* form) {
    // Three words come before the values: "e", the frame and the kind.
    if (w.size() != n + 3)
        throw LineError{std::string(w[2]) + ": expected '" + form + "' after the kind, got " +
                        std::to_string(w.size() - 3) + " values"};
}

// Builds one event from a whole "e" line. The frame in w[1] is left to the caller, which has
// checked it before calling.
InputEvent Event(std::string_view line, const std::vector<std::string_view>& w) {
    if (w.size() < 3) throw LineError{"e: expected 'FRAME KIND ...'"};
    auto kind = InputEventKindFromName(w[2]);
    if (!kind) throw LineError{"e: unknown event kind '" + Shown(w[2]) + "'"};
    InputEvent e;
    e.kind = *kind;
    switch (*kind) {
        case InputEventKind::PointerDown:
        case InputEventKind::PointerMove:
        case InputEventKind::PointerUp:
        case InputEventKind::ScreenSize:
        case InputEventKind::Scroll:  // the steps, then 0
            Values(w, 2, "X Y");
            e.position = {Number(w[3], "x"), Number(w[4], "y")};
            break;
        case InputEventKind::KeyDown:
        case InputEventKind::KeyUp:
            // Key names may contain blanks, so the name is the rest of the line and not just one
            // word.
            e.key = std::string(Rest(line, w, 3));
            if (e.key.empty())
                throw LineError{"e: " + std::string(w[2]) + ": missing the key name"};
            break;
        case InputEventKind::Stick:
            if (w.size() == 4 && w[3] == "off") {
                // "off" is a stick without a value, which is different from a stick at 0 0; the
                // writer makes the same distinction.
                e.hasValue = false;
                break;
            }
            // The odd quotes complete those that Values puts around the form, giving: expected 'H
            // V' or 'off' after the kind.
            Values(w, 2, "H V' or 'off");
            e.position = {Number(w[3], "h"), Number(w[4], "v")};
            break;
        case InputEventKind::ReleaseAll:
        case InputEventKind::Quit:
        case InputEventKind::FocusLost:
        case InputEventKind::FocusGained:
        case InputEventKind::Background:
        case InputEventKind::Foreground:
            Values(w, 0, "");
            break;
        case InputEventKind::Text:
        case InputEventKind::TouchDown:
        case InputEventKind::TouchUp:
            // Refused by name rather than as unknown: the kinds exist but have no form in the
            // file.
            throw LineError{"e: '" + std::string(w[2]) + "' events are not kept in recordings"};
    }
    return e;
}

// Reads one replay, line by line, into `_replay`. The flags below carry the file's order from line
// to line: the version line, header fields, frames with their events and checks, final settings,
// then "end". Run hands the result away by moving it out, so a Parser serves for a single text.
class Parser {
public:
    Parser(std::string file) : _file(std::move(file)) {}

    std::optional<Replay> Run(std::string_view text, std::string* error) {
        size_t pos = 0;
        int number = 0;
        try {
            while (pos < text.size()) {
                size_t end = text.find('\n', pos);
                ++number;
                // Every line must end in a newline, the last one too. A file cut inside its last
                // line could otherwise pass with a shortened number.
                if (end == std::string_view::npos)
                    throw LineError{"cut short in the middle of the line"};
                std::string_view line = text.substr(pos, end - pos);
                // Lines ended by CR LF are read as well.
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                pos = end + 1;
                Line(number, line);
            }
            if (number == 0) {
                ++number;
                throw LineError{"the file is empty, not a replay"};
            }
            if (!_ended) {
                ++number;
                throw LineError{"the file ends without its 'end' line: it was cut short"};
            }
        } catch (const LineError& e) {
            if (error)
                *error = "replay: " + _file + ": line " + std::to_string(number) + ": " + e.what;
            return std::nullopt;
        }
        return std::move(_replay);
    }

private:
    void Line(int number, std::string_view line) {
        // The version line must come first, before any comment or blank line, because later fields
        // are judged by the version.
        if (number == 1) {
            auto w = Words(line);
            if (w.size() != 2 || w[0] != Magic)
                throw LineError{"not a replay file (expected '" + std::string(Magic) + " " +
                                std::to_string(Replay::Version) + "', got '" + Shown(line) + "')"};
            int version = 0;
            // Compares the text instead of parsing a number, so only the plain spelling matches:
            // "02" is not version 2.
            for (int v = Replay::OldestVersion; v <= Replay::Version; ++v)
                if (w[1] == std::to_string(v)) version = v;
            if (version == 0)
                throw LineError{"version " + Shown(w[1]) +
                                " is not supported (this build reads versions " +
                                std::to_string(Replay::OldestVersion) + " to " +
                                std::to_string(Replay::Version) + ")"};
            _replay.version = version;
            return;
        }
        // Blank lines and comments are skipped before the test for the end, so they may also
        // follow the "end" line.
        if (line.empty() || line[0] == '#') return;
        if (_ended) throw LineError{"text after the 'end' line"};
        auto w = Words(line);
        if (w.empty()) return;
        std::string_view key = w[0];
        if (key == "f" || key == "e" || key == "w" || key == "h" || key == "final" ||
            key == "end") {
            Body(line, w);
            return;
        }
        if (_bodyStarted)
            throw LineError{"header field '" + Shown(key) + "' after the frames began"};
        Header(line, w);
    }

    // Takes the fields in any order. A repeated one replaces the earlier value, except "setting",
    // which adds to the list. Whether the required fields are there is checked when the body
    // starts.
    void Header(std::string_view line, const std::vector<std::string_view>& w) {
        std::string_view key = w[0];
        if (key == "mode") {
            Count(w, 2, "mode delivery|town");
            if (w[1] != "delivery" && w[1] != "town")
                throw LineError{"mode: expected delivery or town, got '" + Shown(w[1]) + "'"};
            _replay.mode = w[1];
            _hasMode = true;
        } else if (key == "seed") {
            Count(w, 2, "seed S");
            _replay.seed = Integer<uint64_t>(w[1], "seed", 0, std::numeric_limits<uint64_t>::max());
            _hasSeed = true;
        } else if (key == "scene") {
            _replay.scene = std::string(Rest(line, w, 1));
            // "-" is how the writer spells an empty scene, as the line needs some value.
            if (_replay.scene == "-") _replay.scene.clear();
        } else if (key == "levels") {
            Count(w, 2, "levels N");
            _replay.levels = Integer<int>(w[1], "levels", 1, 1000000);
        } else if (key == "attract") {
            Count(w, 2, "attract 0|1");
            _replay.attract = Integer<int>(w[1], "attract", 0, 1) == 1;
        } else if (key == "setting") {
            _replay.settings.push_back(Setting(w));
        } else if (key == "grid" || key == "town") {
            if (_replay.version < 2)
                throw LineError{std::string(key) + ": a version " +
                                std::to_string(_replay.version) + " file has no such field"};
            if (key == "grid") {
                Count(w, 3, "grid WIDTH HEIGHT");
                // The smallest width is 1, so a width of 0 in the replay means that no grid line
                // was read; the checks at the start of the body rely on this.
                _replay.gridWidth = Integer<int>(w[1], "width", 1, 256);
                _replay.gridHeight = Integer<int>(w[2], "height", 1, 256);
            } else {
                Count(w, 2, "town CODE");
                _replay.town = std::string(w[1]);
            }
        } else {
            throw LineError{"unknown field '" + Shown(key) + "'"};
        }
    }

    uint64_t Frame(std::string_view s) const {
        return Integer<uint64_t>(s, "frame", 1, Replay::MaxFrames);
    }

    // Events and window sizes belong to the last frame written before them.
    void SameFrame(uint64_t frame) const {
        // Frames are numbered from 1 without gaps, so the size of the list is the number of the
        // last frame. As Frame refuses 0, an empty list fails here too, and the callers can then
        // use frames.back().
        if (frame != _replay.frames.size())
            throw LineError{"frame " + std::to_string(frame) + " is not the frame last written (" +
                            std::to_string(_replay.frames.size()) + ")"};
    }

    void Body(std::string_view line, const std::vector<std::string_view>& w) {
        // The header is judged once, at the first body line of whatever kind. Since "end" is a
        // body line and is required, a file without frames goes through these checks as well.
        if (!_bodyStarted) {
            if (!_hasMode || !_hasSeed)
                throw LineError{std::string("the header lacks its '") +
                                (_hasMode ? "seed" : "mode") + "' line"};
            bool town = _replay.mode == "town";
            if (!town && _replay.gridWidth > 0)
                throw LineError{"'grid' belongs to town recordings, this is a " + _replay.mode +
                                " one"};
            // From version 2 a town recording says where it began; both lines or neither.
            if (town && _replay.version >= 2 && (_replay.gridWidth == 0 || _replay.town.empty()))
                throw LineError{std::string("the header lacks its '") +
                                (_replay.gridWidth == 0 ? "grid" : "town") + "' line"};
            // The builder has no levels to win: its runs all record one.
            if (town && _replay.levels != 1)
                throw LineError{"levels: " + std::to_string(_replay.levels) +
                                " in a town recording, whose runs have no levels to win "
                                "(they record 'levels 1')"};
            _bodyStarted = true;
        }
        std::string_view key = w[0];
        auto& frames = _replay.frames;
        // Final settings close the recording: only more of them or the "end" line may follow.
        if (_finals && key != "final" && key != "end")
            throw LineError{"'" + Shown(key) + "' after the final settings"};
        if (key == "f") {
            if (w.size() != 3 && w.size() != 4)
                throw LineError{"f: expected 'f FRAME TIME [xCOUNT]'"};
            uint64_t frame = Frame(w[1]);
            // Frames must follow one another without a gap: with 12 frames held, only 13 is
            // accepted.
            if (frame != frames.size() + 1)
                throw LineError{"f: frame " + std::to_string(frame) + " where frame " +
                                std::to_string(frames.size() + 1) + " comes next"};
            float time = Number(w[2], "time");
            // The same bounds as the game's clock: a longer frame could not be played back with
            // the time it states.
            if (time < 0 || time > FrameClock::MaximumDeltaTime)
                throw LineError{"time: " + Shown(w[2]) + " s is outside 0 to " +
                                ExactFloat(FrameClock::MaximumDeltaTime) + " s"};
            uint64_t count = 1;
            if (w.size() == 4) {
                if (w[3].empty() || w[3][0] != 'x')
                    throw LineError{"f: expected the frame count as xCOUNT, got '" + Shown(w[3]) +
                                    "'"};
                // The count repeats the frame: "f 10 0.02 x3" adds frames 10, 11 and 12 of 0.02 s
                // each, and the next line must begin at 13.
                count = Integer<uint64_t>(w[3].substr(1), "count", 1, Replay::MaxFrames);
            }
            // Checked before anything is added, so a short line with a huge count cannot use up
            // the memory.
            if (frames.size() + count > Replay::MaxFrames)
                throw LineError{"more than " + std::to_string(Replay::MaxFrames) +
                                " frames, the most one file may hold"};
            for (uint64_t i = 0; i < count; ++i) {
                RecordedFrame f;
                f.frame = frame + i;
                f.time = time;
                // The size last given by a "w" line carries over to each later frame until another
                // one changes it.
                f.window = _window;
                frames.push_back(std::move(f));
            }
        } else if (key == "e") {
            if (w.size() < 2) throw LineError{"e: expected 'e FRAME KIND ...'"};
            uint64_t frame = Frame(w[1]);
            SameFrame(frame);
            frames.back().events.push_back(Event(line, w));
        } else if (key == "w") {
            Count(w, 4, "w FRAME WIDTH HEIGHT");
            uint64_t frame = Frame(w[1]);
            SameFrame(frame);
            // Kept for the frames to come, and set on the current frame too, which was added with
            // the old size before its "w" line was read.
            _window = {float(Integer<int>(w[2], "width", 1, 65536)),
                       float(Integer<int>(w[3], "height", 1, 65536))};
            frames.back().window = _window;
        } else if (key == "h") {
            if (w.size() < 3) throw LineError{"h: expected 'h FRAME NAME=VALUE ...'"};
            uint64_t frame = Frame(w[1]);
            // A check may name an earlier frame than the last one, unlike events and window sizes,
            // but not one still to come.
            if (frame > frames.size())
                throw LineError{"h: frame " + std::to_string(frame) + " was not written yet"};
            // Checks must rise strictly, so a frame has at most one and they can be walked in step
            // with the frames.
            if (!_replay.checks.empty() && frame <= _replay.checks.back().frame)
                throw LineError{"h: frame " + std::to_string(frame) +
                                " is not after the last check"};
            StateCheck check;
            check.frame = frame;
            for (size_t i = 2; i < w.size(); ++i) {
                // Splits at the first '=', so "a=b=c" is the name "a" with the value "b=c". "=b"
                // and "a=" are refused, as both sides need text.
                size_t eq = w[i].find('=');
                if (eq == 0 || eq == std::string_view::npos || eq + 1 == w[i].size())
                    throw LineError{"h: '" + Shown(w[i]) + "' is not NAME=VALUE"};
                check.parts.push_back(
                    {std::string(w[i].substr(0, eq)), std::string(w[i].substr(eq + 1))});
            }
            _replay.checks.push_back(std::move(check));
        } else if (key == "final") {
            _finals = true;
            _replay.finalSettings.push_back(Setting(w));
        } else {  // end
            Count(w, 2, "end FRAMES");
            uint64_t count = Integer<uint64_t>(w[1], "frames", 0, Replay::MaxFrames);
            // Catches frame lines that were lost or added even when the file has its last line. A
            // recording of 0 frames is valid.
            if (count != frames.size())
                throw LineError{"end: " + std::to_string(count) + " frames, but the file holds " +
                                std::to_string(frames.size())};
            _ended = true;
        }
    }

    std::string _file;
    Replay _replay;
    // `_bodyStarted`, `_finals` and `_ended` only ever go from false to true, which is what keeps
    // the sections in order.
    bool _hasMode = false, _hasSeed = false, _bodyStarted = false, _finals = false, _ended = false;
    Vec2 _window;
};

}  // namespace

// Nine significant digits are enough for a float to read back as the same value, so replayed times
// and positions match the recorded ones bit for bit.
std::string ExactFloat(float value) {
    if (value == 0) value = 0;  // no "-0"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(value));
    return buf;
}

std::optional<Replay> ParseReplay(const std::string& text, const std::string& file,
                                  std::string* error) {
    return Parser(file).Run(text, error);
}

std::optional<Replay> ReadReplay(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<Replay> {
        if (error) *error = "replay: " + path + ": " + what;
        return std::nullopt;
    };
    std::error_code ec;
    // A pipe or a device would block the read or never end; only files are replays.
    auto status = std::filesystem::status(path, ec);
    // A status that could not be read counts as not existing too, so the message has to tell a
    // missing file from one that could not be inspected.
    if (!std::filesystem::exists(status))
        return fail(ec && ec != std::errc::no_such_file_or_directory
                        ? "cannot inspect the file (" + ec.message() + ")"
                        : "no such file");
    if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
    uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) return fail("cannot read its size (" + ec.message() + ")");
    // The size is tested before the text is allocated, so an oversized file costs no memory.
    if (size > Replay::MaxBytes)
        return fail(std::to_string(size) + " bytes, more than the " +
                    std::to_string(Replay::MaxBytes >> 20) + " MiB a replay may have");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open the file");
    // Read at most the cap even if the file grew since it was measured.
    std::string text(size_t(size), '\0');
    in.read(text.data(), std::streamsize(size));
    // Fewer bytes may arrive than were measured; the zeros filled in beyond them must not reach
    // the parser.
    text.resize(size_t(in.gcount()));
    if (in.peek() != std::char_traits<char>::eof()) return fail("the file grew while it was read");
    return ParseReplay(text, path, error);
}

// Starts a new recording, replacing a file already there. Position, error state and run are reset
// first, so one writer can be used again. The header follows the order of fields given here,
// always in the newest version.
bool ReplayWriter::Open(const std::string& path, const Replay& h, std::string* error) {
    _path = path;
    if (_out.is_open()) _out.close();
    _out.clear();
    _runCount = 0;
    _window = {};
    _out.open(path, std::ios::binary | std::ios::trunc);
    if (!_out) {
        if (error) *error = "replay: " + path + ": cannot create the file";
        return false;
    }
    _out << Magic << ' ' << Replay::Version << '\n'
         << "mode " << h.mode << '\n'
         << "seed " << h.seed << '\n'
         << "scene " << (h.scene.empty() ? "-" : h.scene) << '\n'
         << "levels " << h.levels << '\n'
         << "attract " << (h.attract ? 1 : 0) << '\n';
    // Left out when unset, as the parser refuses a grid in a delivery recording and does not take
    // 0 as a width.
    if (h.gridWidth > 0) _out << "grid " << h.gridWidth << ' ' << h.gridHeight << '\n';
    if (!h.town.empty()) _out << "town " << h.town << '\n';
    for (auto& [key, value] : h.settings) _out << "setting " << key << ' ' << value << '\n';
    // Flushed so that the result returned reflects the actual write, and the header is in the file
    // before the first frame.
    _out.flush();
    return bool(_out);
}

// Writes the frames held back as one "f" line and empties the run; with nothing held it does
// nothing, so callers need not ask first. A single frame gets no count.
void ReplayWriter::FlushRun() {
    if (_runCount == 0) return;
    _out << "f " << _runStart << ' ' << ExactFloat(_runTime);
    if (_runCount > 1) _out << " x" << _runCount;
    _out << '\n';
    _runCount = 0;
}

// Equal frames are gathered into a run and written only when something differs, so the latest
// frames may not be in the file yet. AddCheck and Finish write out the run that is still open.
void ReplayWriter::AddFrame(const RecordedFrame& f) {
    if (!_out.is_open()) return;
    // A width of 0 means the frame has no window size to tell, and the last one stays in force.
    bool windowChanged = f.window.x > 0 && !(f.window == _window);
    // A run starting at 5 with 3 frames holds 5, 6 and 7, so only frame 8 with exactly the same
    // time joins it.
    if (_runCount > 0 && f.events.empty() && !windowChanged && f.time == _runTime &&
        f.frame == _runStart + _runCount) {
        ++_runCount;
        return;
    }
    FlushRun();
    _runStart = f.frame;
    _runTime = f.time;
    _runCount = 1;
    // A plain frame stays open as the start of a new run, which the following frames may join.
    if (f.events.empty() && !windowChanged) return;
    // The frame's own "f" line has to come before its "w" and "e" lines, because the parser ties
    // those to the frame last written.
    FlushRun();
    if (windowChanged) {
        _window = f.window;
        _out << "w " << f.frame << ' ' << int(f.window.x) << ' ' << int(f.window.y) << '\n';
    }
    for (const InputEvent& e : f.events) {
        _out << "e " << f.frame << ' ' << InputEventKindName(e.kind);
        switch (e.kind) {
            case InputEventKind::KeyDown:
            case InputEventKind::KeyUp:
                // Written last on the line, where the parser takes the rest as the name, blanks
                // included.
                _out << ' ' << e.key;
                break;
            case InputEventKind::ReleaseAll:
            case InputEventKind::Quit:
            case InputEventKind::FocusLost:
            case InputEventKind::FocusGained:
            case InputEventKind::Background:
            case InputEventKind::Foreground:
                break;
            case InputEventKind::Stick:
                if (!e.hasValue) {
                    _out << " off";
                    break;
                }
                [[fallthrough]];
            // The kinds with a position, and a stick that has a value, are written as two exact
            // numbers, the form that Event reads back.
            default:
                _out << ' ' << ExactFloat(e.position.x) << ' ' << ExactFloat(e.position.y);
        }
        _out << '\n';
    }
}

void ReplayWriter::AddCheck(const StateCheck& check) {
    if (!_out.is_open()) return;
    // The parser refuses a check of a frame it has not met, so the open run goes out first.
    FlushRun();
    _out << "h " << check.frame;
    for (const StatePart& p : check.parts) _out << ' ' << p.name << '=' << p.value;
    _out << '\n';
    // Everything up to this check reaches the file now, so a run that dies later leaves its frames
    // and checks to look at.
    _out.flush();
}

// Completes the file, which the parser rejects without its "end" line. `frames` must equal the
// number of frames added, as the parser compares the two.
bool ReplayWriter::Finish(uint64_t frames, const SettingValues& finalSettings) {
    if (!_out.is_open()) return false;
    FlushRun();
    for (auto& [key, value] : finalSettings) _out << "final " << key << ' ' << value << '\n';
    _out << "end " << frames << '\n';
    _out.close();
    // Asked after closing, since the last buffered text is written then. A stream keeps its failed
    // state, so an earlier failed write shows up here as well.
    return !_out.fail();
}
