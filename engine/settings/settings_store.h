// Persistent integer settings by string key, kept in <data dir>/settings.db.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class SettingsWriter;

// The store's file cannot be opened, created or moved aside.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How far the player's progress is safe, for the notice on screen.
enum class SettingsHealth {
    Saved,    // every flush so far has reached the file
    Unsaved,  // the last flush failed; changes wait in memory and are retried
    NotKept,  // no usable file: the store lives in memory for this run only
};

// Reads come from memory; writes are visible at once and reach the file when
// the store is flushed (and when it is destroyed). Commits run on a writer
// thread of the store's own, so a flush from a frame only hands the changes
// over. Reads, writes and Poll() belong to the main thread; Flush() and
// FlushInBackground() may be called from any thread.
class SettingsStore {
public:
    static constexpr const char* FileName = "settings.db";
    // Real seconds between retries of a failed flush or open.
    static constexpr double RetryInterval = 0.5;
    // Real seconds the screen says a damaged file was replaced.
    static constexpr double RepairNoticeSeconds = 8;

    // Opens `dataDir`/settings.db, creating the folder and the file when
    // missing. The file is checked whole (every page, every index against its
    // table, the schema, every row). A damaged file is renamed to
    // settings.db.damaged-<n> (the first free n from 1) with its journal files,
    // every row of it that passes the row checks is copied into a fresh file,
    // and one error names both files and what was kept. A row whose key is not
    // UTF-8 text or whose value is not a 32-bit integer, in a file otherwise
    // sound, is dropped alone: the file as it was is copied to the first free
    // settings.db.damaged-<n>, an error naming the key and the copy is logged,
    // and the other keys keep their values. Throws SettingsError when no usable
    // file can be had (no access, read-only, locked by another program, disk errors).
    static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& dataDir);
    // Open, or when that fails a store in memory that starts with whatever
    // values the file still lets us read. When the cause may pass (another
    // program's lock, a disk error) the file is tried again every
    // RetryInterval and, once it opens, its values are taken in with the
    // changes made meanwhile on top (health Unsaved until then). When the file
    // cannot be written in this run (no access, read-only) the store is NotKept.
    // Either way the reason is logged as an error.
    static std::unique_ptr<SettingsStore> OpenOrInMemory(const std::filesystem::path& dataDir);
    // A store with no file at all, for a data directory that cannot be had.
    static std::unique_ptr<SettingsStore> InMemory(std::string reason);

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    // Every key with its value, in key order (recordings and the debug overlay list them).
    const std::map<std::string, int, std::less<>>& Values() const { return _values; }
    void DeleteKey(std::string_view key);

    // Writes every change made so far and waits for the writer: one transaction,
    // read back through a scan of the table, waiting a few milliseconds at most
    // for another program's lock. A save that does not read back means the
    // file is damaged: it is moved aside and everything the store holds goes
    // into a fresh one, said once in the log and on screen. On failure logs an
    // error, keeps the changes (health Unsaved; the writer retries every
    // RetryInterval) and returns false. A store in memory only returns false.
    bool Flush();
    // The same without waiting, for a frame: returns the ticket of the changes
    // handed over (see IsSaved). Allocates nothing once the keys have been seen.
    uint64_t FlushInBackground();
    // The newest ticket handed to the writer.
    uint64_t LastTicket() const { return _submitted.load(std::memory_order_acquire); }
    // The changes up to `ticket` are in the file (always true for ticket 0).
    bool IsSaved(uint64_t ticket) const;
    // Once a frame (the engine calls it): takes in the file's values when a
    // failed open has succeeded on the writer thread. Never blocks.
    void Poll();
    // Changes made and not yet in the file.
    bool HasPendingChanges() const;
    const std::filesystem::path& FilePath() const { return _file; }
    SettingsHealth Health() const;
    // Why the file cannot be used or the last flush failed; empty when Saved.
    std::string Problem() const;
    // A short line for the player, empty when progress is safe.
    std::string Notice() const;

    // The store game code reads and writes. Throws std::logic_error when none
    // has been set. A store that is destroyed while it is the main one unsets it.
    static SettingsStore& Main();
    static bool HasMain();
    static void SetMain(SettingsStore* store);
    // "Flush now" for the moments progress must reach the disk before the program
    // may be gone (going to the background, quit): flushes the main store if
    // there is one and waits. False when it failed (the store then retries on
    // its own and the player is told), true when saved or there is no main store.
    static bool FlushMain();
    // The same without waiting, for the rules' moments (a level won or lost, a
    // switch pressed): the commit runs on the writer thread.
    static void FlushMainInBackground();

private:
    SettingsStore();
    // Hands _pending to the writer under a new ticket; returns the newest ticket.
    uint64_t Submit(bool now);

    std::unique_ptr<SettingsWriter> _writer;  // null: in memory only
    std::filesystem::path _file;
    std::string _problem;  // why there is no writer
    std::map<std::string, int, std::less<>> _values;
    // Changes not yet handed to the writer: a value to store, or empty for a
    // deleted key. Guarded by _pendingMutex, as a flush may come from another thread.
    using PendingMap = std::map<std::string, std::optional<int>, std::less<>>;
    mutable std::mutex _pendingMutex;
    PendingMap _pending;
    std::vector<PendingMap::node_type> _spareNodes;
    std::atomic<uint64_t> _submitted{0};
    // Every change since the store was made, while the file has not opened yet:
    // laid over the file's values when it does.
    PendingMap _changedBeforeOpen;
    bool _awaitingOpen = false;
    mutable double _repairSeenAt = 0;  // steady-clock seconds
    void MarkPending(std::string_view key, std::optional<int> value);
};
