// Reading the command line through the option table: every mistake is one line naming the
// option, the value and what would be right, and exit status 2.
#include "app/options.h"

#include <cstdio>
#include <set>
#include <utility>

#include "app/option_table.h"

namespace {

constexpr int StatusBadCommandLine = 2;

// The exclusive pairs: a replay plays its own input.
constexpr std::pair<std::string_view, std::string_view> Exclusive[] = {
    {"--replay", "--record"},
    {"--replay", "--input"},
    {"--replay", "--autopilot"},
    {"--town-code", "--town"},
};

}  // namespace

// Works in two passes: the loop only checks the form of the arguments and collects name and value
// pairs, and the values are stored after it, once the mode is known, since a mode may stand after
// the options it concerns.
std::optional<std::string> ReadOptions(const std::vector<std::string>& args, Options& o,
                                       std::string* output) {
    auto wrong = [](std::string_view what, const std::string& why) {
        return "tarvo: " + std::string(what) + ": " + why;
    };
    std::vector<std::pair<const OptionEntry*, std::string>> given;
    // Holds the table's own names rather than pieces of the arguments, so the views outlive the
    // loop's local `name`.
    std::set<std::string_view> seen;
    std::optional<std::string> mode;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Answers at once, before `o` is touched: mistakes further along go unnoticed, while one
        // before it has already returned.
        if (arg == "--help" || arg == "-h") {
            if (output) *output = HelpText();
            return std::string();
        }
        if (arg == "--version") {
            if (output) *output = "tarvo " + std::string(TarvoVersion()) + "\n";
            return std::string();
        }
        // A lone "-" is too short for an option and falls through to the mode check, which refuses
        // it.
        if (arg.size() > 1 && arg[0] == '-') {
            size_t equals = arg.find('=');
            // "--levels=3" splits into "--levels" and "3"; without '=' the position is npos and
            // substr takes the whole argument.
            std::string name = arg.substr(0, equals);
            const OptionEntry* entry = FindOption(name);
            if (!entry) return wrong(name, "no such option (tarvo --help lists them)");
            if (!seen.insert(entry->name).second) return wrong(name, "is given twice");
            std::string value;
            if (entry->value.empty()) {
                if (equals != std::string::npos)
                    return wrong(name, "takes no value, '" + arg.substr(equals + 1) + "' given");
            } else if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                // The next argument is consumed here, so the loop does not see it again. Only a
                // leading "--" keeps it from being a value: "-5" is accepted, and a value that
                // begins with "--" has to be given as NAME=VALUE.
                value = args[++i];
            } else {
                return wrong(
                    name, "needs a value: " + std::string(name) + " " + std::string(entry->value));
            }
            given.emplace_back(entry, std::move(value));
            continue;
        }
        if (mode) return wrong(arg, "unexpected argument (the mode is " + *mode + " already)");
        if (arg != "delivery" && arg != "town")
            return wrong(arg, "is not a mode (delivery or town)");
        mode = arg;
    }
    o.mode = mode.value_or("delivery");
    o.given.clear();
    for (auto& [entry, value] : given) o.given.emplace_back(entry->name);
    // A replay without a mode takes it from its file, which tells what its options mean
    // (checked again once it is read).
    if (mode || !seen.contains("--replay"))
        if (auto problem = CheckOptionModes(o)) return problem;
    // Runs after the mode check, so an option of the other mode is reported as such and not for
    // its value. A failure leaves the options before it already stored in `o`.
    for (auto& [entry, value] : given)
        if (std::string why = entry->store(o, value); !why.empty()) return wrong(entry->name, why);
    for (auto [a, b] : Exclusive)
        if (seen.contains(a) && seen.contains(b))
            return wrong(a, "cannot be used with " + std::string(b));
    return std::nullopt;
}

std::optional<std::string> CheckOptionModes(const Options& options) {
    // Whatever is not "town" counts as delivery, which is also the default mode.
    OptionMode current = options.mode == "town" ? OptionMode::Town : OptionMode::Delivery;
    for (const std::string& name : options.given) {
        const OptionEntry* entry = FindOption(name);
        if (entry && entry->mode != OptionMode::Both && entry->mode != current)
            return "tarvo: " + name + ": belongs to " + std::string(ModeName(entry->mode)) +
                   ", not to " + std::string(ModeName(current));
    }
    return std::nullopt;
}

std::optional<int> ParseOptions(int argc, char** argv, Options& out) {
    // With argc 0 there is no program name to skip, and the range stays empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string output;
    auto problem = ReadOptions(args, out, &output);
    if (!problem) return std::nullopt;
    if (problem->empty()) {
        std::fputs(output.c_str(), stdout);
        return 0;
    }
    std::fprintf(stderr, "%s\n", problem->c_str());
    return StatusBadCommandLine;
}

std::string_view TarvoVersion() {
    return TARVO_VERSION;
}
