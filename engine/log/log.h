// The debug log: informational, warning and error lines to the console, to a
// file in the data directory, and to any capture that tests open.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

// Each run's log file: the last `keepRuns` runs are kept (`path` for this run,
// `path`.1 for the one before, and so on), each capped at `maxBytes`; past the
// cap one line says so and later lines reach only the console and captures.
struct FileLimits {
    int keepRuns = 3;
    size_t maxBytes = 2u << 20;
};

// Also writes every line to `path` (UTF-8), after moving the files of earlier
// runs one place back. The file is not inherited by programs the game starts
// (close-on-exec). Returns false and logs an error when it cannot be opened.
bool OpenFile(const std::string& path, FileLimits limits = {});
void CloseFile();
// Console output on or off (headless progress runs keep stdout for their own lines).
void SetConsole(bool on);

// Longest a field from outside (a settings key, a name, a value) is shown in a
// message, in characters.
constexpr size_t FieldChars = 200;
// `text` as it goes into a message: cut after FieldChars characters, with
// "... (N bytes in all)" after a cut one.
std::string Field(std::string_view text);
// `text` as valid UTF-8 for the console and the log file: bytes that are no part
// of a UTF-8 character, and control characters other than tab and newline,
// become \xNN. Every line written goes through it.
std::string Printable(std::string_view text);
}  // namespace Log

// Collects every line written while it lives. Captures nest; each sees all lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts(LogLevel level) const;
    // Number of lines of `level` whose text contains `part`.
    int Count(LogLevel level, std::string_view part) const;
    bool Contains(std::string_view part) const;
    void Clear();

    void Push(LogLevel level, std::string_view text);

private:
    mutable std::mutex _mutex;
    std::vector<LogLine> _lines;
};
