// The settings store's writer thread: every commit (with its fsync) and every
// retry runs here, so a frame that changes a setting only hands the change over.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/settings/settings_file.h"

class SettingsWriter {
public:
    using Changes = SettingsFile::Changes;
    using Spares = std::vector<Changes::node_type>;
    static constexpr size_t MaxSpareNodes = 16;

    // `connection` is the file opened at start, or null when that failed for a
    // reason that may pass (`problem`): the thread then tries to open it every
    // `retrySeconds` until it can. `values` are what the file held when opened.
    SettingsWriter(std::filesystem::path file, std::unique_ptr<SettingsFile::Connection> connection,
                   SettingsFile::Values values, std::string problem, double retrySeconds);
    // Makes one last attempt at what is still unsaved, then stops the thread.
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    // Moves the nodes of `changes` (leaving it empty) into the next commit, as
    // the changes up to `ticket`, and refills `spares` with nodes of changes
    // already written. `now`: attempt at once even while waiting to retry.
    // Allocates nothing once the keys have been seen.
    void Submit(Changes& changes, uint64_t ticket, bool now, Spares& spares);
    // Refills `spares` with nodes of changes already written.
    void TakeSpares(Spares& spares);
    // Waits for an attempt that covers `ticket`; true when the changes up to it are saved.
    bool WaitSaved(uint64_t ticket);
    // The last ticket whose changes are in the file.
    uint64_t Saved() const { return _saved.load(std::memory_order_acquire); }

    struct State {
        bool failed = false;    // the last attempt failed, or the file is not open yet
        bool unusable = false;  // the file cannot be written in this run
        bool repaired = false;  // a save did not read back and the file was started afresh
        std::string problem;
    };
    State CurrentState() const;
    // The file's values the first time it opened after a failed open, once.
    std::optional<SettingsFile::Values> TakeOpened();
    bool HasOpened() const { return _openedReady.load(std::memory_order_acquire); }

private:
    void Loop();
    // One attempt at `batch` (taken out of _toWrite); returns whether it was saved.
    bool Attempt(Changes& batch, std::string& error);
    void NoteFailure(const std::string& error, size_t changes);

    std::filesystem::path _file;
    std::unique_ptr<SettingsFile::Connection> _connection;  // writer thread only
    SettingsFile::Values _mirror;  // what the file holds, for a fresh start after damage
    double _retrySeconds;

    mutable std::mutex _mutex;
    std::condition_variable _wake;  // work or stop for the thread
    std::condition_variable _done;  // an attempt ended
    Changes _toWrite;
    Spares _spares;
    uint64_t _submitted = 0;  // ticket of the newest changes in _toWrite
    uint64_t _attempted = 0;  // ticket the last attempt covered
    uint64_t _attempts = 0;   // attempts ended
    bool _now = false;
    bool _stop = false;
    bool _busy = false;   // an attempt runs
    double _retryAt = 0;  // steady-clock seconds
    State _state;
    bool _loggedFailure = false;
    std::optional<SettingsFile::Values> _opened;
    std::atomic<bool> _openedReady{false};
    std::atomic<uint64_t> _saved{0};
    std::thread _thread;
};
