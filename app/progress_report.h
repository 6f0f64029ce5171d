// The progress lines of a delivery run. A line that tells of progress is printed
// once the settings change behind it is in the file, so a run killed right after
// a line has lost nothing the line told of. The summary is kept ready, so that a
// run ended by a signal from the watcher thread can still print it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class SettingsStore;

class ProgressReport {
public:
    explicit ProgressReport(std::ostream& out);

    // Prints `line` once the changes `store` had handed to its writer are saved
    // (at once when there is no store, it keeps nothing, or they are), after
    // every line before it. Main thread.
    void Line(std::string_view line, SettingsStore* store);
    // Prints the lines whose changes are saved by now. Main thread, once a frame.
    void PrintSaved();
    // Waits for the stores and prints every line still held (the end of a run).
    void PrintAll();
    // The summary line and exit status the run would end with now.
    void SetSummary(std::string_view line, int status);
    // The end of a run stopped by a signal while the main thread is busy, from
    // the watcher thread: saves `store` (null: none), prints the held lines and
    // the summary, and returns the exit status (4 when progress could not be saved).
    int EndFromSignal(SettingsStore* store);

private:
    struct Held {
        uint64_t ticket = 0;
        SettingsStore* store = nullptr;
        std::string text;
    };
    // Prints held lines from the oldest while `saved` says so; the lock is held.
    template <typename Saved>
    void PrintWhile(Saved saved);
    bool Ready(const Held& held) const;

    std::mutex _mutex;
    std::ostream& _out;
    // A ring of held lines whose strings keep their room, so a line costs no
    // allocation once the ring has seen as many.
    std::vector<Held> _ring;
    size_t _first = 0, _count = 0;
    std::string _summary;
    int _status = 1;
};
