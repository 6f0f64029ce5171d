// The browser seam: address checks, the system opener and the swappable current one.
#include "engine/os/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/log/log.h"

extern char** environ;

namespace {

std::shared_ptr<UrlOpener>& Current() {
    static std::shared_ptr<UrlOpener> opener = std::make_shared<SystemUrlOpener>();
    return opener;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// The address as it may appear in a log line: control characters shown as '?'.
std::string Printable(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

}  // namespace

bool SystemUrlOpener::Open(const std::string& url) {
    std::string program = _program;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Error("url: cannot start " + program + ": " + std::strerror(rc));
        return false;
    }
    // The opener may outlive this call by a while (some wait for the browser);
    // reaping it on a thread of its own keeps the frame loop free of zombies.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

namespace Application {

bool IsWebAddress(std::string_view url) {
    size_t hostStart;
    if (StartsWithNoCase(url, "https://"))
        hostStart = 8;
    else if (StartsWithNoCase(url, "http://"))
        hostStart = 7;
    else
        return false;
    if (hostStart >= url.size() || url[hostStart] == '/') return false;
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    return true;
}

bool OpenURL(std::string_view url) {
    if (!IsWebAddress(url)) {
        Log::Error("url: refusing to open '" + Printable(url) +
                   "': only http and https addresses are opened");
        return false;
    }
    std::shared_ptr<UrlOpener> opener = Current();
    return opener->Open(std::string(url));
}

std::shared_ptr<UrlOpener> SetUrlOpener(std::shared_ptr<UrlOpener> opener) {
    std::shared_ptr<UrlOpener> previous = Current();
    Current() = opener ? std::move(opener) : std::make_shared<SystemUrlOpener>();
    return previous;
}

}  // namespace Application
