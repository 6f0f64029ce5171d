// Start-up cost of the tarvo executable: `tarvo --help` (loading the program and its libraries)
// against a headless delivery run that ends after its first frame, and an offscreen drawn run
// that writes its first frame, run as interleaved pairs so that a busy machine weighs on each
// alike; prints the medians and their ratios. Usage: tarvo_start_bench [PAIRS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Milliseconds of wall time the program took with these arguments, output discarded; negative
// when it could not run or failed.
double Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1) ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    char pattern[] = "/tmp/tarvo_start_bench_XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("start bench: temporary folder");
        return 1;
    }
    std::string dir = pattern;
    const std::string tarvo = TARVO_BINARY;
    std::vector<std::string> help = {tarvo, "--help"};
    std::vector<std::string> headless = {tarvo,      "delivery",       "--headless",
                                         "--autopilot", "--max-minutes", "0.0001",
                                         "--data-dir", dir};
    std::vector<std::string> drawn = {tarvo,        "delivery", "--headless", "--autopilot",
                                      "--screenshot", dir + "/first.png", "--frames", "1",
                                      "--data-dir",   dir};
    // One of each first, unmeasured: the page cache and the driver's shader cache warm up.
    Run(help);
    Run(headless);
    bool drawing = Run(drawn) >= 0;
    std::vector<double> helpMs, headlessMs, drawnMs;
    int status = 0;
    for (int i = 0; i < pairs && status == 0; ++i) {
        double h = Run(help), f = Run(headless);
        if (h < 0 || f < 0) status = 1;
        helpMs.push_back(h);
        headlessMs.push_back(f);
        if (drawing) drawnMs.push_back(Run(drawn));
    }
    if (status != 0) {
        std::fprintf(stderr, "start bench: %s did not run\n", tarvo.c_str());
    } else {
        double h = Median(helpMs), f = Median(headlessMs);
        std::printf("start bench: %d interleaved pairs, medians\n", pairs);
        std::printf("start bench: help ms %.1f\n", h);
        std::printf("start bench: headless first frame ms %.1f\n", f);
        std::printf("start bench: headless first frame / help %.2f (goal at most 1.5)\n", f / h);
        if (drawing) {
            double d = Median(drawnMs);
            std::printf("start bench: drawn first frame ms %.1f (its PNG written)\n", d);
            std::printf("start bench: drawn first frame / headless first frame %.1f\n", d / f);
        } else {
            std::printf("start bench: no GL context here: drawn start not measured\n");
        }
    }
    std::filesystem::remove_all(dir);
    return status;
}
