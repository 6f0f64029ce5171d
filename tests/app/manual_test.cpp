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

std::string SourceFile(const std::string& name) {
    std::ifstream in(std::string(TARVO_SOURCE_DIR) + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Manual() {
    return SourceFile("doc/tarvo.6.in");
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
    for (const OptionEntry& entry : OptionTable()) {
        tableOptions.insert(std::string(entry.name));
        // The value is named as in --help.
        std::string shown =
            std::string(entry.name) + (entry.value.empty() ? "" : " " + std::string(entry.value));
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

// The README's option table has a row for every option of the program's table.
TEST(Manual, ReadmeTableHasARowForEveryOption) {
    std::string readme = SourceFile("README.md");
    ASSERT_FALSE(readme.empty()) << "README.md not found";
    std::string rows;  // the lines of the README's tables
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("| `--", 0) == 0) rows += line + "\n";
    for (const OptionEntry& entry : OptionTable()) {
        std::string name(entry.name);
        bool found = rows.find("`" + name + "`") != std::string::npos ||
                     rows.find("`" + name + " ") != std::string::npos ||
                     rows.find(" " + name + " ") != std::string::npos;
        EXPECT_TRUE(found) << name;
    }
    for (const ScriptCommandSpec& command : ScriptCommandTable()) {
        std::string word(command.syntax.substr(0, command.syntax.find(' ')));
        EXPECT_NE(readme.find("`" + word), std::string::npos) << word;
    }
}

}  // namespace
