// Reading and writing ghost files.
#include "app/ghost_file.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "app/replay_file.h"

namespace {

// Opens the first line, before the version; GhostText writes it and ParseGhost accepts nothing
// else there.
constexpr const char* Magic = "tarvo-ghost";

// The whole word must be a finite number: "1.5x", an empty word, "inf" and "nan" all fail.
bool ParseFloat(const std::string& word, float& out) {
    const char* end = word.data() + word.size();
    auto [p, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

}  // namespace

std::filesystem::path GhostPath(const std::filesystem::path& dir, const std::string& city,
                                int level) {
    // For example, "city" and level 2 give "city-level2.ghost".
    return dir / (city + "-level" + std::to_string(level) + ".ghost");
}

std::string GhostText(const GhostRun& run) {
    // Built in one buffer: a level's path is thousands of lines, written on the frame of a win.
    std::string out;
    // An estimate to avoid regrowth, not a limit: room for the header and 56 characters a sample.
    // A longer text still fits, as the string grows.
    out.reserve(128 + run.path.size() * 56);
    auto number = [&out](float v) { out += ExactFloat(v); };
    out += Magic;
    out += " " + std::to_string(GhostRun::Version) + "\ncity " + run.city + "\nlevel " +
           std::to_string(run.level) + "\ntime ";
    number(run.time);
    // The key is written even with no deliveries; the parser accepts it without numbers.
    out += "\ndeliveries";
    for (float d : run.deliveries) {
        out += ' ';
        number(d);
    }
    out += '\n';
    for (const GhostSample& s : run.path) {
        out += "p ";
        number(s.time);
        out += ' ';
        number(s.x);
        out += ' ';
        number(s.z);
        out += ' ';
        number(s.yaw);
        out += '\n';
    }
    out += "end\n";
    return out;
}

// Reads line by line and stops at the first fault, naming the file and line. After the first line
// the keys may come in any order up to "end"; what must be present is checked once the text is
// used up.
std::optional<GhostRun> ParseGhost(const std::string& text, const std::string& file,
                                   std::string* error) {
    GhostRun run;
    std::istringstream in(text);
    std::string line;
    // Counts from 1 once a line is read, so 0 after the loop means an empty file.
    int number = 0;
    auto fail = [&](const std::string& what) -> std::optional<GhostRun> {
        if (error) *error = "ghost: " + file + ": line " + std::to_string(number) + ": " + what;
        return std::nullopt;
    };
    bool ended = false, hasCity = false, hasLevel = false, hasTime = false;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> w = Words(line);
        if (number == 1) {
            if (w.size() != 2 || w[0] != Magic || w[1] != std::to_string(GhostRun::Version))
                return fail(std::string("expected '") + Magic + " " +
                            std::to_string(GhostRun::Version) + "'");
            continue;
        }
        // Even a blank line after "end" is refused; the newline that ends the "end" line itself
        // makes no further line.
        if (ended) return fail("text after 'end'");
        if (w.empty()) return fail("an empty line");
        const std::string& key = w[0];
        if (key == "city" && w.size() == 2) {
            run.city = w[1];
            hasCity = true;
        } else if (key == "level" && w.size() == 2) {
            float level;
            // Read as a float, so the comparison with floor is what turns away 2.5.
            if (!ParseFloat(w[1], level) || level < 1 || level > 3 || level != std::floor(level))
                return fail("level: expected 1, 2 or 3");
            run.level = int(level);
            hasLevel = true;
        } else if (key == "time" && w.size() == 2) {
            if (!ParseFloat(w[1], run.time) || run.time <= 0)
                return fail("time: expected seconds above 0");
            hasTime = true;
        } else if (key == "deliveries") {
            for (size_t i = 1; i < w.size(); ++i) {
                float d;
                if (!ParseFloat(w[i], d) || d < 0) return fail("deliveries: expected seconds");
                // Times are added to the list, so a second "deliveries" line extends the first.
                run.deliveries.push_back(d);
            }
        } else if (key == "p" && w.size() == 5) {
            GhostSample s;
            if (!ParseFloat(w[1], s.time) || !ParseFloat(w[2], s.x) || !ParseFloat(w[3], s.z) ||
                !ParseFloat(w[4], s.yaw))
                return fail("p: expected TIME X Z YAW");
            // Equal times are allowed; only a step back is refused, so the path stays sorted by
            // time.
            if (!run.path.empty() && s.time < run.path.back().time)
                return fail("p: the time goes back");
            run.path.push_back(s);
        } else if (key == "end" && w.size() == 1) {
            ended = true;
        } else {
            // At most 40 characters are quoted, which keeps the message short for a file that is
            // not a ghost at all.
            return fail("unknown or malformed line '" + line.substr(0, 40) + "'");
        }
    }
    if (number == 0) return fail("the file is empty");
    // A file whose writing broke off lacks its last line, even if every line it has is well
    // formed.
    if (!ended) return fail("cut off (no 'end' line)");
    if (!hasCity || !hasLevel || !hasTime) return fail("the city, level or time is missing");
    if (run.path.empty()) return fail("no path");
    return run;
}
