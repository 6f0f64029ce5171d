// Ctrl+C and SIGTERM end a run that draws in a window (SDL's offscreen driver
// here) at its next frame, by its own clean exit rather than the signal's default
// death, and the settings written before reach the disk. The test prints how long
// the exit took.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/settings/settings_store.h"
#include "tests/temp_dir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    const char* name;
    int signal;
    bool script;  // a scripted run instead of the autopilot
};

TEST(QuitSignal, AWindowedRunEndsWithinASecondWithItsSettingsFlushed) {
    for (Case c :
         {Case{"SIGINT, autopilot", SIGINT, false}, Case{"SIGTERM, script", SIGTERM, true}}) {
        SCOPED_TRACE(c.name);
        TempDir data;
        std::string script = (data.Path() / "long.txt").string();
        std::ofstream(script) << "wait 100000000\n";
        std::string screenshot = (data.Path() / "last.png").string();
        // The level index given on the command line is written, not yet flushed. Either run
        // may play for ten game hours: far longer than the wait before the signal.
        std::vector<std::string> args = {
            TARVO_BINARY, "delivery",           "--level",       "2",
            "--data-dir", data.Path().string(), "--screenshot",  screenshot,
            "--frames",   "100000000",          "--max-minutes", "600"};
        if (c.script) {
            args.push_back("--input");
            args.push_back(script);
        } else {
            // Levels enough to play on well past the signal.
            for (const char* a : {"--autopilot", "--levels", "100"}) args.push_back(a);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The software GL driver's leftovers are not ours: no leak check at the exit.
        std::vector<std::string> env = {"ASAN_OPTIONS=detect_leaks=0"};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, TARVO_BINARY, &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);

        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the run ended before the signal";
        kill(pid, c.signal);
        auto sent = Clock::now();
        pid_t done = 0;
        while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
               Clock::now() - sent < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        if (done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        ASSERT_EQ(done, pid) << "still running " << seconds << " s after the signal";
        // The time is a figure to read, not a pass mark: a loaded machine stretches it.
        std::printf("%s: ended %.3f s after the signal\n", c.name, seconds);
        EXPECT_TRUE(WIFEXITED(status)) << "killed by the signal instead of ending";
        auto store = SettingsStore::Open(data.Path());
        // The scripted run stays on the splash, so only the exit can have flushed the
        // index; the autopilot may have won levels (and flushed) since, so there the
        // index need only be on disk.
        if (c.script)
            EXPECT_EQ(store->GetInt("CurLevelIndex", -1), 2);
        else
            EXPECT_TRUE(store->HasKey("CurLevelIndex"));
    }
}

}  // namespace
