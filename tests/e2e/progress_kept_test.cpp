// The tarvo program ended the hard ways a phone or a desktop ends it: killed
// right after a win, terminated mid-level, its store locked by another program
// or its data folder unusable. Progress already reported is never lost, and a
// run that could not save says so with its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/settings/settings_store.h"
#include "tests/temp_dir.h"

namespace {

// The program as a child process whose standard output is read line by line.
class Child {
public:
    explicit Child(const std::vector<std::string>& args) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]), close(out[1]), close(err[0]), close(err[1]);
            std::vector<char*> argv{const_cast<char*>(TARVO_BINARY)};
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(TARVO_BINARY, argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        _out = out[0];
        _err = err[0];
    }
    ~Child() {
        if (_pid > 0 && !_status) {
            kill(_pid, SIGKILL);
            Wait(5);
        }
        if (_out >= 0) close(_out);
        if (_err >= 0) close(_err);
    }

    // The next line of standard output, or nothing at its end or after `seconds`.
    std::optional<std::string> Line(double seconds = 60) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            size_t nl = _buf.find('\n');
            if (nl != std::string::npos) {
                std::string line = _buf.substr(0, nl);
                _buf.erase(0, nl + 1);
                all += line + "\n";
                return line;
            }
            int left = int(std::chrono::duration<double, std::milli>(end - Clock::now()).count());
            if (left <= 0) return std::nullopt;
            pollfd p{_out, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char chunk[4096];
            ssize_t n = read(_out, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            _buf.append(chunk, size_t(n));
        }
    }
    // Reads lines until one starts with `prefix`.
    bool WaitFor(const std::string& prefix, double seconds = 60) {
        while (auto line = Line(seconds))
            if (line->rfind(prefix, 0) == 0) return true;
        return false;
    }
    void Signal(int sig) { kill(_pid, sig); }
    // The exit status once the program has ended within `seconds`; -1 for a
    // signal's death, nothing when it still runs.
    std::optional<int> Wait(double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!_status) {
            int raw = 0;
            pid_t r = waitpid(_pid, &raw, WNOHANG);
            if (r == _pid) {
                _status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                break;
            }
            if (Clock::now() >= end) return std::nullopt;
            usleep(2000);
        }
        return _status;
    }
    std::string Rest() {
        while (Line(5)) {
        }
        return all;
    }
    // Everything on the error stream so far.
    std::string Errors() {
        char chunk[4096];
        fcntl(_err, F_SETFL, O_NONBLOCK);
        ssize_t n;
        while ((n = read(_err, chunk, sizeof chunk)) > 0) _errors.append(chunk, size_t(n));
        return _errors;
    }
    // Waits until the error stream holds `text`.
    bool WaitForError(const std::string& text, double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Errors().find(text) == std::string::npos) {
            if (Clock::now() >= end) return false;
            usleep(5000);
        }
        return true;
    }
    std::string all;

private:
    using Clock = std::chrono::steady_clock;
    pid_t _pid = -1;
    int _out = -1, _err = -1;
    std::string _buf;
    std::string _errors;
    std::optional<int> _status;
};

std::vector<std::string> Autopilot(const std::filesystem::path& data, int levels) {
    return {"delivery", "--headless", "--autopilot", "--levels",   std::to_string(levels),
            "--seed",   "3",          "--data-dir",  data.string()};
}

int Stored(const TempDir& data, const char* key) {
    return SettingsStore::Open(data.Path())->GetInt(key, -1);
}

TEST(ProgressKept, AKillRightAfterTheWinKeepsTheNextLevel) {
    TempDir data;
    Child run(Autopilot(data.Path(), 3));
    ASSERT_TRUE(run.WaitFor("level 1 won")) << run.all;
    run.Signal(SIGKILL);  // no clean-up of any kind
    ASSERT_EQ(run.Wait(10), -1);
    // A fast run may have gone on to deliver or even win more between the line and the kill:
    // what counts is that nothing from before the win is lost.
    EXPECT_GE(Stored(data, "CurLevelIndex"), 1);
    EXPECT_GE(Stored(data, "shopping_coin"), 60);
}

TEST(ProgressKept, SigtermOrSigintMidLevelEndsTheRunCleanlyWithinASecond) {
    for (int sig : {SIGTERM, SIGINT}) {
        TempDir data;
        Child run(Autopilot(data.Path(), 3));
        ASSERT_TRUE(run.WaitFor("level 1 won")) << run.all;
        std::string balanceLine;
        while (auto line = run.Line()) {
            if (line->rfind("order delivered", 0) == 0) {
                balanceLine = *line;
                break;
            }
        }
        ASSERT_FALSE(balanceLine.empty()) << run.all;
        run.Signal(sig);
        auto status = run.Wait(1.0);
        ASSERT_TRUE(status) << "still running a second after signal " << sig;
        EXPECT_EQ(*status, 1) << "the levels were not all won";
        // The run may have gone a little further than the line read when the signal
        // arrived: what is stored must be what it printed last.
        std::string out = run.Rest();
        EXPECT_NE(out.find("summary: won 1, lost 0, delivered "), std::string::npos) << out;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("order delivered", 0) == 0 || line.rfind("order timed out", 0) == 0)
                balanceLine = line;
        // "order delivered: +40, balance 100, level total 40"
        int shown = std::stoi(balanceLine.substr(balanceLine.find("balance ") + 8));
        EXPECT_EQ(Stored(data, "shopping_coin"), shown);
        EXPECT_EQ(Stored(data, "CurLevelIndex"), 1);
    }
}

TEST(ProgressKept, ALockedStoreEndsTheRunWithAFailureNotSilentLoss) {
    TempDir data;
    {
        auto store = SettingsStore::Open(data.Path());
        store->SetInt("shopping_coin", 7);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((data / SettingsStore::FileName).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Child run(Autopilot(data.Path(), 1));
    auto status = run.Wait(60);
    std::string out = run.Rest(), err = run.Errors();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 4) << out << err;
    EXPECT_NE(out.find("level 1 won"), std::string::npos) << out;
    EXPECT_NE(err.find("tarvo: progress could not be saved"), std::string::npos) << err;
    EXPECT_EQ(Stored(data, "shopping_coin"), 7);  // the file is as the other program left it
}

TEST(ProgressKept, AnUnusableDataFolderStillPlaysAndSaysProgressIsNotKept) {
    TempDir tmp;
    auto file = tmp / "not-a-folder";
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        std::fputs("x", f);
        std::fclose(f);
    }
    Child run(Autopilot(file, 1));
    auto status = run.Wait(60);
    std::string out = run.Rest(), err = run.Errors();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 4) << out << err;
    EXPECT_NE(out.find("level 1 won"), std::string::npos) << out;
    EXPECT_NE(err.find("settings: data directory " + file.string() +
                       " is a file, not a folder; progress will not be kept in this run"),
              std::string::npos)
        << err;
}

// The balance each progress line reports, in order: "order delivered: +40, balance 100, ...".
std::vector<int> Balances(const std::string& out) {
    std::vector<int> balances;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("order delivered", 0) == 0 || line.rfind("order timed out", 0) == 0)
            balances.push_back(std::stoi(line.substr(line.find("balance ") + 8)));
    return balances;
}

int Wins(const std::string& out) {
    int wins = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        wins += line.rfind("level ", 0) == 0 && line.find(" won after ") != std::string::npos;
    return wins;
}

// Killed right after the k-th progress line, the run has lost nothing it printed:
// the file holds the balance of that line or of one the same seed reaches later,
// and every level it told of as won. (tools/kill_loop.sh runs this for hundreds of kills.)
TEST(ProgressKept, AKillRightAfterAnyProgressLineLosesNothingItPrinted) {
    TempDir reference;
    Child whole(Autopilot(reference.Path(), 3));
    ASSERT_TRUE(whole.Wait(120)) << whole.all;
    const std::vector<int> all = Balances(whole.Rest());
    ASSERT_GE(all.size(), 8u) << whole.all;
    for (int k : {1, 4, 7}) {
        SCOPED_TRACE("killed after progress line " + std::to_string(k));
        TempDir data;
        Child run(Autopilot(data.Path(), 3));
        int seen = 0;
        while (seen < k) {
            auto line = run.Line();
            ASSERT_TRUE(line) << run.all;
            seen += line->rfind("order ", 0) == 0 || line->find(" won after ") != std::string::npos;
        }
        run.Signal(SIGKILL);
        ASSERT_EQ(run.Wait(10), -1);
        std::string printed = run.Rest();
        std::vector<int> told = Balances(printed);
        ASSERT_FALSE(told.empty());
        ASSERT_LE(told.size(), all.size());
        ASSERT_TRUE(std::equal(told.begin(), told.end(), all.begin()))
            << "the same seed plays the same";
        int stored = Stored(data, "shopping_coin");
        bool kept = false;
        for (size_t i = told.size() - 1; i < all.size(); ++i) kept = kept || all[i] == stored;
        EXPECT_TRUE(kept) << "stored " << stored << ", last told " << told.back() << "\n"
                          << printed;
        EXPECT_GE(SettingsStore::Open(data.Path())->GetInt("CurLevelIndex", 0), Wins(printed))
            << printed;
    }
}

// A scene of many touching colliders: its first physics step, in the run's second
// frame, adds them all to the physics world and takes many seconds, in which no
// frame ends.
std::filesystem::path SlowScene(const TempDir& dir) {
    auto file = dir / "slow.json";
    std::ofstream out(file);
    out << R"({"nodes": [{"name": "GameRoot", "components": [{"type": "GameRoot"}]})";
    for (int i = 0; i < 150000; ++i)
        out << ",{\"name\": \"N" << i << "\", \"position\": [" << i % 100 << ", 0, " << i / 100
            << R"(], "components": [{"type": "BoxCollider", "fields": {"size": [1, 1, 1]}}]})";
    out << "]}";
    return file;
}

// A signal while the run is stuck in a long step ends it within moments, with the
// summary printed and what was set (the level from the command line) saved; a
// second signal while ending exits at once.
TEST(ProgressKept, ASignalDuringALongStepEndsTheRunWithItsSummary) {
    TempDir data;
    std::string scene = SlowScene(data).string();
    std::vector<std::string> args = {"delivery", "--headless", "--autopilot", "--scene", scene,
                                     "--level",  "2",          "--data-dir",  data.Path().string()};
    // The game root of this bare scene fails its start in the first frame, which says
    // the load is over; the second frame's physics step follows at once.
    auto intoTheStep = [](Child& run) {
        ASSERT_TRUE(run.WaitForError("GameRoot.Start", 120)) << run.Errors();
        usleep(300 * 1000);
        ASSERT_FALSE(run.Wait(0)) << "the step ended before the signal";
    };
    {
        Child run(args);
        intoTheStep(run);
        run.Signal(SIGTERM);
        auto sent = std::chrono::steady_clock::now();
        auto status = run.Wait(60);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        ASSERT_TRUE(status) << "still running 60 s after the signal";
        std::printf("ended %.3f s after the signal\n", seconds);
        EXPECT_LT(seconds, 5.0) << "the signal waited for the step";
        EXPECT_EQ(*status, 1);
        std::string out = run.Rest();
        EXPECT_NE(out.find("summary: won 0, lost 0, delivered 0, timed out 0, balance 0"),
                  std::string::npos)
            << out;
        EXPECT_EQ(Stored(data, "CurLevelIndex"), 2);
    }
    {
        Child run(args);
        intoTheStep(run);
        run.Signal(SIGINT);
        usleep(20 * 1000);
        run.Signal(SIGINT);
        auto status = run.Wait(5);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 128 + SIGINT) << "an exit, not the signal's death";
        EXPECT_EQ(run.Rest().find("summary:"), std::string::npos);
    }
}

}  // namespace

namespace {

// The town mode honours --scene, and a grid past 256 a side stops it with the
// loader's message instead of exhausting memory.
TEST(HostileRun, ATownSceneWithAHugeGridIsRefused) {
    TempDir data;
    Child run({"town", "--headless", "--scene", TARVO_TEST_FIXTURES "/hostile/huge_grid.json",
               "--data-dir", data.Path().string()});
    auto status = run.Wait(30);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 2);  // could not start
    EXPECT_NE(run.Errors().find("PlacementManager.width: expected an integer from 1 to 256, "
                                "found 65536"),
              std::string::npos);
}

}  // namespace
