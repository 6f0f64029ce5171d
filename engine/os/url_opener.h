// Opening a web address in the device's browser. Only http and https addresses are
// handed on; the opener behind the facade can be swapped, so tests record instead.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands `url` to the browser; false when that could not be started.
    virtual bool Open(const std::string& url) = 0;
};

// Starts the desktop's opener program ("xdg-open") directly, without a shell, with
// the address as its one argument, and reaps it in the background.
class SystemUrlOpener final : public UrlOpener {
public:
    explicit SystemUrlOpener(std::string program = "xdg-open") : _program(std::move(program)) {}
    bool Open(const std::string& url) override;

private:
    std::string _program;
};

// Keeps the addresses it was given (tests, headless runs).
class RecordingUrlOpener final : public UrlOpener {
public:
    std::vector<std::string> opened;
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

namespace Application {
// True for "http://host..." and "https://host..." (scheme in any case) with a host
// and no spaces or control characters.
bool IsWebAddress(std::string_view url);
// Opens `url` through the current opener. Anything but a web address is refused
// with an error in the log naming it, and false is returned.
bool OpenURL(std::string_view url);
// Replaces the opener (nullptr restores the system one); returns the previous one.
std::shared_ptr<UrlOpener> SetUrlOpener(std::shared_ptr<UrlOpener> opener);
}  // namespace Application
