#include "engine/log/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace {

struct LogState {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;
    bool consoleOn = true;
    std::vector<LogCapture*> captures;
};

LogState& State() {
    static LogState* state = [] {
        auto* s = new LogState();
        s->console = spdlog::stderr_color_mt("tarvo");
        s->console->set_pattern("[%l] %v");
        return s;
    }();
    return *state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

}  // namespace

namespace Log {

void Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.consoleOn) s.console->log(ToSpd(level), "{}", text);
    if (s.file) {
        s.file->log(ToSpd(level), "{}", text);
        if (level != LogLevel::Info) s.file->flush();
    }
    for (LogCapture* c : s.captures) c->Push(level, text);
}

void Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

bool OpenFile(const std::string& path) {
    std::shared_ptr<spdlog::logger> logger;
    try {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
        logger = std::make_shared<spdlog::logger>("tarvo-file", sink);
        logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
        logger->flush_on(spdlog::level::warn);
    } catch (const std::exception& e) {
        Error(std::string("log: cannot open ") + path + ": " + e.what());
        return false;
    }
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) s.file->flush();
    s.file = logger;
    return true;
}

void CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) s.file->flush();
    s.file.reset();
}

void SetConsole(bool on) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleOn = on;
}

}  // namespace Log

LogCapture::LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.captures.push_back(this);
}

LogCapture::~LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
}

void LogCapture::Push(LogLevel level, std::string_view text) {
    std::lock_guard lock(_mutex);
    _lines.push_back({level, std::string(text)});
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (auto& l : _lines)
        if (l.level == level) out.push_back(l.text);
    return out;
}

int LogCapture::Count(LogLevel level, std::string_view part) const {
    std::lock_guard lock(_mutex);
    int n = 0;
    for (auto& l : _lines)
        if (l.level == level && l.text.find(part) != std::string::npos) ++n;
    return n;
}

bool LogCapture::Contains(std::string_view part) const {
    std::lock_guard lock(_mutex);
    for (auto& l : _lines)
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(_mutex);
    _lines.clear();
}
