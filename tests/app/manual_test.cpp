// The manual page and --help come from one table: every option and script command of the
// table has its entry in doc/tarvo.6.in, and the page names nothing the program lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/option_table.h"

namespace {

std::string Manual() {
    std::ifstream in(std::string(TARVO_SOURCE_DIR) + "/doc/tarvo.6.in");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each entry is a .TP line and the line after it: ".BI \-\-levels " N"" or ".B undo".
std::vector<std::string> Entries(const std::string& page) {
    std::vector<std::string> out;
    std::istringstream lines(page);
    std::string line;
    bool next = false;
    while (std::getline(lines, line)) {
        if (next) {
            std::string text = std::regex_replace(line, std::regex(R"(^\.B[IR]? )"), "");
            text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
            text = std::regex_replace(text, std::regex(R"(")"), "");
            text = std::regex_replace(text, std::regex(R"( +)"), " ");
            while (!text.empty() && text.back() == ' ') text.pop_back();
            out.push_back(text);
        }
        next = line == ".TP";
    }
    return out;
}

TEST(Manual, ListsEveryOptionAndScriptCommandOfTheTableAndNoOther) {
    std::string page = Manual();
    ASSERT_FALSE(page.empty()) << "doc/tarvo.6.in not found";
    std::vector<std::string> entries = Entries(page);
    std::set<std::string> manualOptions, tableOptions = {"--help", "--version"};
    for (const std::string& e : entries)
        if (e.rfind("--", 0) == 0) manualOptions.insert(e.substr(0, e.find(' ')));
    for (const OptionSpec& spec : OptionTable()) {
        tableOptions.insert(std::string(spec.name));
        // The value is named as in --help.
        std::string shown =
            std::string(spec.name) + (spec.value.empty() ? "" : " " + std::string(spec.value));
        EXPECT_NE(std::find(entries.begin(), entries.end(), shown), entries.end()) << shown;
    }
    EXPECT_EQ(manualOptions, tableOptions);
    for (const ScriptCommandSpec& command : ScriptCommandTable()) {
        std::string syntax(command.syntax);
        EXPECT_NE(std::find(entries.begin(), entries.end(), syntax), entries.end()) << syntax;
        EXPECT_NE(HelpText().find("  " + syntax), std::string::npos) << syntax;
    }
    // The version comes from the build, not the page.
    EXPECT_NE(page.find("\"tarvo @PROJECT_VERSION@\""), std::string::npos);
}

}  // namespace
