// Opening web addresses: only http and https pass, and the system opener starts its
// program directly with the address as one argument, so nothing in it reaches a shell.
#include "engine/os/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/log/log.h"
#include "tests/temp_dir.h"

namespace {

// Application is checked with a recording opener, which shows what gets through, and
// SystemUrlOpener with a throwaway script and with a program that does not exist. Refusals and
// failed starts must return false, and the tests count the error lines LogCapture holds. The
// recorder replaces an opener shared by the whole process, so the first test puts the earlier one
// back at its end.
TEST(UrlOpener, OnlyWebAddressesAreHandedToTheOpener) {
    auto recorder = std::make_shared<RecordingUrlOpener>();
    auto previous = Application::SetUrlOpener(recorder);
    LogCapture log;
    EXPECT_TRUE(Application::OpenURL("https://tarvo.example/privacy"));
    EXPECT_FALSE(Application::OpenURL("mailto:someone@tarvo.example"));
    EXPECT_FALSE(Application::OpenURL("/usr/bin/xterm"));
    EXPECT_EQ(recorder->opened, std::vector<std::string>{"https://tarvo.example/privacy"});
    EXPECT_EQ(log.Count(LogLevel::Error, "refusing to open '/usr/bin/xterm'"), 1);
    Application::SetUrlOpener(previous);
}

TEST(UrlOpener, TheSystemOpenerPassesTheAddressAsOneArgumentWithoutAShell) {
    TempDir dir;
    auto script = dir / "opener.sh";
    auto out = dir / "args.txt";
    {
        std::ofstream s(script);
        // Writes the argument count and the first argument under a temporary name, then renames,
        // so the wait loop below never finds a half-written file.
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << ".tmp'\n"
          << "mv '" << out.string() << ".tmp' '" << out.string() << "'\n";
    }
    chmod(script.c_str(), 0700);
    SystemUrlOpener opener(script.string());
    // A shell that expanded this text would run touch and create the file pwned.
    const std::string url =
        "https://x.example/$(touch${IFS}" + (dir / "pwned").string() + ");id`id`";
    ASSERT_TRUE(Application::IsWebAddress(url));
    ASSERT_TRUE(opener.Open(url));
    // Waits at most about 2 s (200 times 10 ms) for the script's output.
    for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(UrlOpener, AMissingOpenerProgramIsReported) {
    LogCapture log;
    SystemUrlOpener opener("tarvo-no-such-opener");
    EXPECT_FALSE(opener.Open("https://tarvo.example"));
    EXPECT_EQ(log.Count(LogLevel::Error, "cannot start tarvo-no-such-opener"), 1);
}

}  // namespace
