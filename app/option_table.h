// The command line's options, each with the mode it belongs to, its value and its help:
// the parser, --help and the tests read this one table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/options.h"

enum class OptionMode { Both, Delivery, Town };

struct OptionEntry {
    std::string_view name;   // "--levels"
    std::string_view value;  // the value's name in the help ("N"); empty for a switch
    OptionMode mode;
    std::string_view help;
    // Stores the value (an empty text for a switch); returns what is wrong with it, or "".
    std::string (*store)(Options&, const std::string& value);
};

// A command of --input scripts, for the help and the manual.
struct ScriptCommandSpec {
    std::string_view syntax;  // "stick H V"
    OptionMode mode;
    std::string_view help;
};

std::span<const OptionEntry> OptionTable();
std::span<const ScriptCommandSpec> ScriptCommandTable();

// The option of that name ("--levels"), or nullptr.
const OptionEntry* FindOption(std::string_view name);

// "the delivery game", "the town builder".
std::string_view ModeName(OptionMode mode);

// What --help prints.
std::string HelpText();
