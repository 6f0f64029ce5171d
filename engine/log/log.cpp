/*
 * Sends each message to up to three places: the console, the current run's file and the captures
 * alive at the time. Write makes the text printable first, then holds the one process-wide mutex
 * while it hands the line on, so lines from several threads arrive in the same order everywhere.
 * OpenFile, CloseFile and SetConsole change the targets under that same mutex. It is not
 * recursive, so nothing may log while holding it; a capture's own mutex is taken second, inside
 * it.
 */
#include "engine/log/log.h"

#include <fcntl.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

// The run's log file: opened close-on-exec (a browser the game starts must not
// hold it), and capped, so a long run cannot fill the disk.
class CappedFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    CappedFileSink(int fd, size_t maxBytes) : _fd(fd), _maxBytes(maxBytes) {}
    ~CappedFileSink() override { close(_fd); }

protected:
    // base_sink calls this with its mutex held, so _written and _full need no lock. With a cap of
    // 100 and 90 bytes written, a 10-byte line still fits and an 11-byte one sets _full; the
    // closing note is written past the cap. Shorter lines after that are dropped too.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (_full) return;
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        if (_written + line.size() > _maxBytes) {
            _full = true;
            std::string note = "[log: this run's log reached " + std::to_string(_maxBytes) +
                               " bytes; later lines are not written here]\n";
            WriteAll(note.data(), note.size());
            return;
        }
        WriteAll(line.data(), line.size());
    }
    // Lines go to the kernel as they are written: nothing is buffered here.
    void flush_() override {}

private:
    // write may take only part of a line, so the rest is sent again, and _written counts what
    // really reached the file.
    void WriteAll(const char* data, size_t size) {
        while (size > 0) {
            ssize_t n = write(_fd, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // a full disk: the console still has the line
            data += n;
            size -= size_t(n);
            _written += size_t(n);
        }
    }

    int _fd;
    size_t _maxBytes;
    size_t _written = 0;
    bool _full = false;
};

// Moves path.(k-1) to path.k, ..., path to path.1; the oldest beyond `keep` goes.
void RotateFiles(const std::string& path, int keep) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto name = [&](int i) {
        return i == 0 ? fs::path(path) : fs::path(path + "." + std::to_string(i));
    };
    if (keep < 1) keep = 1;
    // With keep = 3 this removes path.2, then the loop renames path.1 to path.2 and path to
    // path.1. Going from the oldest down, a rename lands on a name already vacated. With keep = 1
    // it removes path itself and the loop does not run.
    fs::remove(name(keep - 1), ec);
    // The log's own rotation (tarvo.log -> tarvo.log.1 ...), nothing the player keeps.
    for (int i = keep - 2; i >= 0; --i)
        if (fs::exists(fs::symlink_status(name(i), ec))) fs::rename(name(i), name(i + 1), ec);
}

struct LogState {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;
    bool consoleOn = true;
    std::vector<LogCapture*> captures;
};

// Allocated once and never deleted, so destructors that run at exit can still log.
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

void Write(LogLevel level, std::string_view raw) {
    // Text from damaged files reaches messages: what is shown and kept is valid UTF-8.
    // Plain ASCII, nearly every line, is taken as it is.
    bool plain = std::all_of(raw.begin(), raw.end(), [](char c) {
        return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n';
    });
    std::string escaped;
    if (!plain) escaped = Printable(raw);
    std::string_view text = plain ? raw : std::string_view(escaped);
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // The text goes in as an argument, so braces in it are not read as format fields.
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

bool OpenFile(const std::string& path, FileLimits limits) {
    std::shared_ptr<spdlog::logger> logger;
    try {
        RotateFiles(path, limits.keepRuns);
        int fd = open(path.c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) throw std::system_error(errno, std::generic_category());
        auto sink = std::make_shared<CappedFileSink>(fd, limits.maxBytes);
        logger = std::make_shared<spdlog::logger>("tarvo-file", sink);
        logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
        logger->flush_on(spdlog::level::warn);
    } catch (const std::exception& e) {
        // Called before the lock below is taken, since Write locks the same mutex. The logger in
        // use until now, if there is one, stays.
        Error(std::string("log: cannot open ") + path + ": " + e.what());
        return false;
    }
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) s.file->flush();
    // Dropping the former logger destroys its sink, which closes the descriptor.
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

// Waits for a Write in progress, which may be pushing to this object, before the pointer is taken
// out. Captures may end in any order.
LogCapture::~LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
}

// Copies the text, which may be a view into a buffer local to Write.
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

// An empty part is found in every text, so it counts all lines of that level.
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
