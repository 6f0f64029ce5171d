// The command line through the real executable: every mistake exits 2 with one line naming the
// option, the value and what would be right; good lines are read into the options.
#include "app/options.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/option_table.h"
#include "tests/temp_dir.h"

namespace {

// Runs the built program through the shell with bad command lines, and checks the exit status, the
// single error line and the silence on standard output. Each bad line is a row of a table, with
// output sent to files in a temporary directory and read back from there. Good lines skip the
// process and go straight to ReadOptions, so the resulting fields can be compared. Version and
// help run the program again, because their printed text and exit status are what counts.
struct BadLine {
    std::string args;    // after the program name; --data-dir is added
    std::string option;  // the line names it first
    std::string why;     // and says this
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CommandLine, EveryBadOptionExitsTwoWithOneLineNamingIt) {
    // The script has to exist: the case joining --replay with --input names it for both, and must
    // fail on the combination, not on a missing file.
    TempDir dir;
    std::ofstream(dir / "script.txt") << "wait 1\n";
    // Each row should break one rule only. The --grid range rows name town first, because under
    // delivery even 20, which lies within 10 to 256, is refused for its mode. The bare --levels
    // row is followed by the added --data-dir, so a word starting with two dashes must not be
    // taken as its value, while the -1 after --seed must be.
    const BadLine cases[] = {
        {"delivery --levels abc", "--levels", "'abc' is not a whole number"},
        {"--levels 0", "--levels", "'0' is out of range (1 or more)"},
        {"--levels 99999999999999999999", "--levels", "is out of range (1 or more)"},
        {"--level 3", "--level", "'3' is out of range (0 to 2)"},
        {"--seed -1", "--seed", "'-1' is out of range (0 to 4294967295)"},
        {"--frames 1.5", "--frames", "'1.5' is not a whole number"},
        {"--max-minutes 0", "--max-minutes", "'0' is out of range (more than 0)"},
        {"--max-minutes nan", "--max-minutes", "'nan' is not a number"},
        {"--frame-time 0.01,x", "--frame-time", "'x' is not a number"},
        {"--frame-time 0.5", "--frame-time", "'0.5' is out of range (0 to 0.333 seconds)"},
        {"--size 10x10", "--size", "'10x10' is not a size WxH with sides of 64 to 8192 pixels"},
        {"--size 1280", "--size", "'1280' is not a size WxH"},
        {"town --grid 9", "--grid", "'9' is out of range (10 to 256)"},
        {"town --grid 1e3", "--grid", "'1e3' is not a whole number"},
        {"delivery --grid 20", "--grid", "belongs to the town builder, not to the delivery game"},
        {"--export-code", "--export-code", "belongs to the town builder"},
        {"delivery --import-code TV1.x", "--import-code", "belongs to the town builder"},
        {"town --autopilot", "--autopilot",
         "belongs to the delivery game, not to the town builder"},
        {"town --levels 2", "--levels", "belongs to the delivery game"},
        {"fly", "fly", "is not a mode (delivery or town)"},
        {"delivery town", "town", "unexpected argument"},
        {"--input nope.txt", "--input", "'nope.txt' does not exist"},
        {"--scene '" + dir.Path().string() + "'", "--scene", "is a folder, not a file"},
        {"--bogus", "--bogus", "no such option"},
        {"--levels", "--levels", "needs a value: --levels N"},
        {"--headless --headless", "--headless", "is given twice"},
        {"--headless=yes", "--headless", "takes no value, 'yes' given"},
        {"--replay nope.replay", "--replay", "'nope.replay' does not exist"},
        // The recording is of the delivery game: its mode decides.
        {"--replay '" + std::string(TARVO_TEST_FIXTURES) + "/replay/drive_level2.replay' --grid 20",
         "--grid", "belongs to the town builder, not to the delivery game"},
        {"--replay '" + (dir / "script.txt").string() + "' --input '" +
             (dir / "script.txt").string() + "'",
         "--replay", "cannot be used with --input"},
    };
    for (const BadLine& c : cases) {
        // The arguments stay unquoted so that the shell splits them into words; paths stand in
        // single quotes to survive spaces. The two output streams go to separate files because the
        // error line must appear on one and nothing on the other.
        std::string command = std::string("'") + TARVO_BINARY + "' " + c.args + " --data-dir '" +
                              (dir / "data").string() + "' >'" + (dir / "out.txt").string() +
                              "' 2>'" + (dir / "err.txt").string() + "'";
        // The result is a wait status, not the exit code: WEXITSTATUS means something only after
        // WIFEXITED holds, hence the ASSERT before it.
        int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.args;
        EXPECT_EQ(WEXITSTATUS(raw), 2) << c.args;
        std::string err = ReadAll(dir / "err.txt");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: for --seed -1 the line must begin with "tarvo: --seed: ".
        EXPECT_EQ(err.rfind("tarvo: " + c.option + ": ", 0), 0u) << c.args << ": " << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << c.args << ": " << err;
        // Counting line ends catches a second message as well as a line left without its end.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.args << ": " << err;
        EXPECT_EQ(ReadAll(dir / "out.txt"), "") << c.args;
    }
    // Nothing ran: no data directory was made.
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

TEST(CommandLine, GoodLinesAreReadIntoTheOptions) {
    // Takes the words after the program name, already split. The message dereferences problem only
    // when the check fails, which is when it holds a text.
    auto read = [](std::vector<std::string> args) {
        Options o;
        std::string output;
        auto problem = ReadOptions(args, o, &output);
        EXPECT_FALSE(problem) << *problem;
        return o;
    };
    // Covers both ways to give a value, joined with = and as the next word. No mode is given, so
    // the delivery expected below is the default.
    Options a = read({"--levels=3", "--seed", "7", "--frame-time", "0.01,0.02", "--headless",
                      "--size", "800x600"});
    EXPECT_EQ(a.width, 800);
    EXPECT_EQ(a.height, 600);
    EXPECT_EQ(a.mode, "delivery");
    EXPECT_EQ(a.levels, 3);
    EXPECT_EQ(a.seed, 7u);
    // The floats are compared exactly, so each item of the comma list must parse to the same float
    // as the literal.
    EXPECT_EQ(a.frameTimes, (std::vector<float>{0.01f, 0.02f}));
    EXPECT_TRUE(a.headless);
    Options b = read({"town", "--grid", "30", "--town", "t.tvt", "--export-code"});
    EXPECT_EQ(b.mode, "town");
    EXPECT_EQ(b.grid, 30);
    EXPECT_EQ(b.town, "t.tvt");
    EXPECT_TRUE(b.exportCode);
    // A replay without a mode takes it from its file, so either mode's options may come.
    TempDir dir;
    // The header line alone is enough for ReadOptions to accept the recording. The mode is not
    // settled at this stage, so --grid passes here, although the same option is refused when the
    // program is run on the delivery fixture in the table above.
    std::string recording = (dir / "r.replay").string();
    std::ofstream(recording) << "tarvo-replay 1\n";
    Options c = read({"--replay", recording, "--grid", "30"});
    EXPECT_EQ(c.replay, recording);
    EXPECT_EQ(c.grid, 30);
}

TEST(CommandLine, VersionAndHelpPrintAndExitZero) {
    TempDir dir;
    // The help text must be the same with and without a mode in front.
    for (const char* args : {"--version", "--help", "town --help"}) {
        // Errors are merged into the same file, so the exact comparison below also fails on a
        // stray warning.
        std::string command = std::string("'") + TARVO_BINARY + "' " + args + " >'" +
                              (dir / "out.txt").string() + "' 2>&1";
        int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 0) << args;
        std::string out = ReadAll(dir / "out.txt");
        if (std::string(args) == "--version")
            EXPECT_EQ(out, "tarvo " + std::string(TarvoVersion()) + "\n");
        else
            EXPECT_EQ(out, HelpText());
    }
    // One version, the project's: three numbers.
    std::string version(TarvoVersion());
    // Two dots separate three parts; this check does not look at the parts themselves.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}

}  // namespace
