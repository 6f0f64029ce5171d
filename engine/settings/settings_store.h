// Persistent integer settings by string key, kept in <data dir>/settings.db.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// Reads come from memory; writes are visible at once and reach the file at the
// next Flush() or when the store is destroyed. Main thread only.
class SettingsStore {
public:
    static constexpr const char* FileName = "settings.db";
    // Real seconds between retries of a failed flush.
    static constexpr double RetryInterval = 0.5;

    // Opens `dataDir`/settings.db, creating the folder and the file when
    // missing. A file that is not a settings database (not SQLite, damaged, or
    // another schema) is renamed to settings.db.damaged-<n> (the first free n
    // from 1), an error naming both files is logged and a fresh store is
    // started. A row whose key is not text or whose value is not a 32-bit
    // integer is dropped alone: the file as it was is copied to the first free
    // settings.db.damaged-<n>, an error naming the key and the copy is logged,
    // and the other keys keep their values. Throws SettingsError when no
    // usable file can be had (no access, locked by another program, disk errors).
    static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& dataDir);
    // Open, or when that fails a store in memory only (NotKept) that starts
    // with whatever values the file still lets us read; the reason is logged as
    // an error saying that progress will not be kept.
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

    // Writes every change since the last flush in one transaction, without
    // waiting more than a few milliseconds for another program's lock. On
    // failure logs an error, keeps the changes pending (health Unsaved; they
    // are retried by RetryIfDue) and returns false. A store in memory only
    // returns false and writes nothing.
    bool Flush();
    // Flushes again when the last flush failed and RetryInterval has passed
    // since; called once a frame by the engine, so it never blocks a frame for long.
    void RetryIfDue();
    bool HasPendingChanges() const { return !_pending.empty(); }
    const std::filesystem::path& FilePath() const { return _file; }
    SettingsHealth Health() const;
    // Why the file cannot be used or the last flush failed; empty when Saved.
    const std::string& Problem() const { return _problem; }
    // A short line for the player, empty when progress is safe.
    std::string Notice() const;

    // The store game code reads and writes. Throws std::logic_error when none
    // has been set. A store that is destroyed while it is the main one unsets it.
    static SettingsStore& Main();
    static bool HasMain();
    static void SetMain(SettingsStore* store);
    // "Flush now" for the moments progress must reach the disk (a level won
    // or lost, pause, going to the background, quit): flushes the main store
    // if there is one. False when it failed (the store then retries on its
    // own and the player is told), true when saved or there is no main store.
    static bool FlushMain();

private:
    struct Db;
    SettingsStore();

    std::unique_ptr<Db> _db;  // null: in memory only
    std::filesystem::path _file;
    std::string _problem;
    bool _flushFailed = false;
    double _retryAt = 0;  // steady-clock seconds
    std::map<std::string, int, std::less<>> _values;
    // Changes not yet written: a value to store, or empty for a deleted key.
    using PendingMap = std::map<std::string, std::optional<int>, std::less<>>;
    PendingMap _pending;
    void MarkPending(std::string_view key, std::optional<int> value);
    // Nodes of _pending taken out after a flush, for the next changes to reuse.
    static constexpr size_t MaxSpareNodes = 16;
    std::vector<PendingMap::node_type> _spareNodes;
};
