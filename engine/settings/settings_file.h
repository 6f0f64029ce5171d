// The SQLite file behind the settings store: opening it with its checks, carrying
// what can still be read of a damaged file into a fresh one, and commits that are
// read back. Used by the store and its writer thread; nothing else includes it.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace SettingsFile {

using Values = std::map<std::string, int, std::less<>>;
// A value to store, or empty for a key to delete.
using Changes = std::map<std::string, std::optional<int>, std::less<>>;

// Why a file could not be had. `retry`: the cause may pass (another program's
// lock, a disk error); otherwise the file cannot be written in this run (no
// access, read-only, a folder in its place).
struct OpenError {
    std::string message;
    bool retry = false;
};

enum class WriteResult {
    Saved,
    Failed,    // the transaction did not commit; nothing changed in the file
    Mismatch,  // committed, but a value does not read back: the file is damaged
};

// One connection to the file, used by one thread at a time.
class Connection {
public:
    // Opens `file`, creating it when missing, checks it (the whole integrity
    // check, the schema, every row) and loads its values. A damaged file is
    // moved aside with its journal files and the rows of it that pass the row
    // checks are written into a fresh file; the log says what was kept. Null,
    // with `error` set, when the file cannot be used.
    static std::unique_ptr<Connection> Open(const std::filesystem::path& file, Values& values,
                                            OpenError& error);
    // After a mismatch: closes `old`, moves the file aside and starts a fresh
    // one holding its readable rows with `values` over them (logged as for a
    // damaged file at open).
    static std::unique_ptr<Connection> Replace(std::unique_ptr<Connection> old,
                                               const Values& values, std::string reason,
                                               OpenError& error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Writes `changes` in one transaction (waiting a few milliseconds at most
    // for another program's lock) and reads every written key back through a
    // scan of the table, the way the values are loaded at open. Allocates
    // nothing on the heap when all goes well. `error` says what went wrong.
    WriteResult Write(const Changes& changes, std::string& error);

    // The SQLite side, known only to the file's own source.
    struct Impl;
    explicit Connection(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> _impl;
};

// The values a file lets us read, taken as it lies: nothing is created,
// locked or repaired beside it. Empty when nothing can be read.
Values ReadWhatCan(const std::filesystem::path& file);

}  // namespace SettingsFile
