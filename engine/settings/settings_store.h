// Persistent integer settings by string key, kept in <data dir>/settings.db.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The store's file cannot be opened, created or moved aside.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads come from memory; writes are visible at once and reach the file at the
// next Flush() or when the store is destroyed. Main thread only.
class SettingsStore {
public:
    static constexpr const char* FileName = "settings.db";

    // Opens `dataDir`/settings.db, creating the folder and the file when
    // missing. A file that is not a settings database (not SQLite, damaged, or
    // another schema) is renamed to settings.db.damaged-<n> (the first free n
    // from 1), an error naming both files is logged and a fresh store is
    // started. Throws SettingsError when no usable file can be had (no access,
    // locked by another program, disk errors).
    static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& dataDir);

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    // Every key with its value, in key order (recordings and the debug overlay list them).
    const std::map<std::string, int, std::less<>>& Values() const { return _values; }
    void DeleteKey(std::string_view key);

    // Writes every change since the last flush in one transaction. On failure
    // logs an error, keeps the changes pending and returns false.
    bool Flush();
    bool HasPendingChanges() const { return !_pending.empty(); }
    const std::filesystem::path& FilePath() const { return _file; }

    // The store game code reads and writes. Throws std::logic_error when none
    // has been set. A store that is destroyed while it is the main one unsets it.
    static SettingsStore& Main();
    static bool HasMain();
    static void SetMain(SettingsStore* store);

private:
    struct Db;
    SettingsStore();

    std::unique_ptr<Db> _db;
    std::filesystem::path _file;
    std::map<std::string, int, std::less<>> _values;
    // Changes not yet written: a value to store, or empty for a deleted key.
    std::map<std::string, std::optional<int>, std::less<>> _pending;
};
