// SQLite backing of the settings store: open and check the file, load it whole,
// salvage the readable rows of a damaged one, write changes and read them back.
#include "engine/settings/settings_file.h"

#include <sqlite3.h>

#include <cctype>
#include <climits>
#include <vector>

#include "engine/io/move_aside.h"
#include "engine/log/log.h"

namespace fs = std::filesystem;

namespace SettingsFile {
namespace {

// How long a write waits for another program's lock before it gives up and
// leaves the retry to later.
constexpr int WriteBusyMs = 5;
// Opening waits longer: another run's flush is quick.
constexpr int OpenBusyMs = 250;
// Files kept beside the database; they go with it when it is moved aside.
const std::vector<std::string> Companions = {"-wal", "-shm", "-journal"};

// The file exists but is not a settings database we can trust.
struct DamagedFile {
    std::string reason;
};
// The file cannot be used now or at all (see OpenError).
struct Unavailable {
    std::string message;
    bool retry;
};

bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Causes that do not pass by waiting: the file or its folder cannot be written.
bool IsLasting(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_PERM ||
           primary == SQLITE_AUTH;
}

// Raises the right error for a failed call.
[[noreturn]] void Fail(sqlite3* db, int rc, const fs::path& file, const std::string& what) {
    std::string msg = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (IsDamage(rc)) throw DamagedFile{msg};
    throw Unavailable{"settings: " + file.string() + ": " + msg, !IsLasting(rc)};
}

// "file:<path>?immutable=1", the path percent-encoded where URIs need it.
std::string ImmutableUri(const fs::path& file) {
    std::string uri = "file:";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : file.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?immutable=1";
}

bool ValidUtf8(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        unsigned cp;
        if ((c >> 5) == 6) {
            extra = 1, cp = c & 0x1fu;
        } else if ((c >> 4) == 14) {
            extra = 2, cp = c & 0x0fu;
        } else if ((c >> 3) == 30) {
            extra = 3, cp = c & 0x07u;
        } else {
            return false;
        }
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) return false;
            cp = (cp << 6) | (d & 0x3fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        static const unsigned least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return false;
        i += extra + 1;
    }
    return true;
}

// A key as messages show it: cut when long.
std::string Shown(const std::string& key) {
    return key.size() > 40 ? key.substr(0, 37) + "..." : key;
}

// Finalizes its statement however the scope is left.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        _rc = sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int PrepareResult() const { return _rc; }
    sqlite3_stmt* Get() const { return _stmt; }

private:
    sqlite3_stmt* _stmt = nullptr;
    int _rc;
};

std::string ColumnText(sqlite3_stmt* s, int col) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return text ? std::string(text, size_t(sqlite3_column_bytes(s, col))) : std::string();
}

// Runs one statement to its end and returns every row as text.
std::vector<std::vector<std::string>> Query(sqlite3* db, const char* sql, const fs::path& file) {
    Statement st(db, sql);
    if (st.PrepareResult() != SQLITE_OK) Fail(db, st.PrepareResult(), file, sql);
    std::vector<std::vector<std::string>> rows;
    for (;;) {
        int rc = sqlite3_step(st.Get());
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) Fail(db, rc, file, sql);
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(st.Get()); ++c)
            row.push_back(ColumnText(st.Get(), c));
        rows.push_back(std::move(row));
    }
    return rows;
}

bool SameWord(const std::string& a, const char* b) {
    return sqlite3_stricmp(a.c_str(), b) == 0;
}

// The table must be exactly settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL),
// with nothing else of ours beside it.
bool CheckSchema(sqlite3* db, const fs::path& file) {
    bool hasTable = false;
    auto objects = Query(
        db, "SELECT type, name FROM sqlite_schema WHERE substr(name, 1, 7) <> 'sqlite_'", file);
    for (auto& o : objects) {
        if (o[0] == "table" && o[1] == "settings") {
            hasTable = true;
            continue;
        }
        throw DamagedFile{"unexpected " + Log::Field(o[0]) + " '" + Log::Field(o[1]) + "'"};
    }
    if (!hasTable) return false;
    // cid, name, type, notnull, dflt_value, pk
    auto cols = Query(db, "PRAGMA table_info(settings)", file);
    bool ok = cols.size() == 2 && cols[0][1] == "key" && SameWord(cols[0][2], "TEXT") &&
              cols[0][5] == "1" && cols[1][1] == "value" && SameWord(cols[1][2], "INTEGER") &&
              cols[1][3] == "1" && cols[1][5] == "0";
    if (!ok) {
        std::string found;
        for (auto& c : cols)
            found += (found.empty() ? "" : ", ") + Log::Field(c[1]) + " " + Log::Field(c[2]);
        throw DamagedFile{"table 'settings' has columns (" + found +
                          "), expected (key TEXT PRIMARY KEY, value INTEGER NOT NULL)"};
    }
    return true;
}

// The row checks every loaded row passes: a key that is UTF-8 text, a value that
// is a 32-bit integer. Empty when the row is sound, else what is wrong with it.
std::string RowProblem(sqlite3_stmt* st, int keyCol, int valueCol, std::string& key, int& value) {
    if (sqlite3_column_type(st, keyCol) != SQLITE_TEXT) {
        const char* type = sqlite3_column_type(st, keyCol) == SQLITE_BLOB    ? "blob"
                           : sqlite3_column_type(st, keyCol) == SQLITE_NULL  ? "null"
                           : sqlite3_column_type(st, keyCol) == SQLITE_FLOAT ? "real"
                                                                             : "integer";
        return std::string("a key stored as ") + type + ", not text";
    }
    key = ColumnText(st, keyCol);
    if (!ValidUtf8(key)) return "a key that is not valid UTF-8";
    sqlite3_int64 v = sqlite3_column_int64(st, valueCol);
    if (sqlite3_column_type(st, valueCol) != SQLITE_INTEGER || v < INT_MIN || v > INT_MAX) {
        std::string shown = ColumnText(st, valueCol);
        if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
        return "key '" + Shown(key) + "': value '" + shown + "' is not a 32-bit integer";
    }
    value = int(v);
    return {};
}

Values SalvageFrom(const std::string& name);

// Every row of a damaged file that passes the row checks, read as the file lies.
// The table is scanned; where the key index names a row by another key (one
// copy of the key was damaged) the value is kept under that key too, so the
// damaged copy costs nothing whichever of the two it was.
Values Salvage(const fs::path& file) {
    // Read as it lies: nothing is created or replayed beside the file (its journal,
    // moved with it, no longer has the name SQLite would look for).
    return SalvageFrom(ImmutableUri(file));
}

Values SalvageFrom(const std::string& name) {
    Values kept;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return kept;
    }
    // Each row's value by row number, whether its key in the table is sound or not.
    std::map<sqlite3_int64, int> byRow;
    {
        Statement st(db, "SELECT key, value, rowid FROM settings NOT INDEXED");
        // Rows up to the first unreadable page are kept.
        while (st.PrepareResult() == SQLITE_OK && sqlite3_step(st.Get()) == SQLITE_ROW) {
            sqlite3_int64 v = sqlite3_column_int64(st.Get(), 1);
            if (sqlite3_column_type(st.Get(), 1) == SQLITE_INTEGER && v >= INT_MIN && v <= INT_MAX)
                byRow[sqlite3_column_int64(st.Get(), 2)] = int(v);
            std::string key;
            int value = 0;
            if (RowProblem(st.Get(), 0, 1, key, value).empty())
                kept.emplace(key, value);  // the first of two equal keys wins
        }
    }
    {
        Statement st(db, "SELECT key, rowid FROM settings INDEXED BY sqlite_autoindex_settings_1");
        while (st.PrepareResult() == SQLITE_OK && sqlite3_step(st.Get()) == SQLITE_ROW) {
            auto row = byRow.find(sqlite3_column_int64(st.Get(), 1));
            if (row == byRow.end() || sqlite3_column_type(st.Get(), 0) != SQLITE_TEXT) continue;
            std::string key = ColumnText(st.Get(), 0);
            if (ValidUtf8(key)) kept.emplace(key, row->second);
        }
    }
    sqlite3_close(db);
    return kept;
}

// "; kept 2 rows of it (CurLevelIndex = 2, shopping_coin = 180)", for the log.
std::string KeptNote(const Values& kept) {
    if (kept.empty()) return "; no row of it could be read";
    std::string note = "; kept " + std::to_string(kept.size()) +
                       (kept.size() == 1 ? " row" : " rows") + " of it (";
    int listed = 0;
    for (auto& [key, value] : kept) {
        if (listed == 20) {
            note += ", and " + std::to_string(kept.size() - 20) + " more";
            break;
        }
        note += (listed++ ? ", " : "") + Shown(key) + " = " + std::to_string(value);
    }
    return note + ")";
}

}  // namespace

struct Connection::Impl {
    sqlite3* handle = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* readBack = nullptr;
    fs::path file;

    ~Impl() {
        // Every statement goes before the connection, or the close fails and
        // leaves the file open.
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
        sqlite3_finalize(readBack);
        if (!handle) return;
        int rc = sqlite3_close(handle);
        if (rc != SQLITE_OK) {
            Log::Error("settings: " + file.string() + ": close failed: " + sqlite3_errstr(rc));
            sqlite3_close_v2(handle);
        }
    }

    void Exec(const char* sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(handle, sql, nullptr, nullptr, &err);
        if (rc == SQLITE_OK) return;
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        if (IsDamage(rc)) throw DamagedFile{msg};
        throw Unavailable{"settings: " + file.string() + ": " + sql + ": " + msg, !IsLasting(rc)};
    }

    void Prepare(const char* sql, sqlite3_stmt*& out) {
        int rc = sqlite3_prepare_v2(handle, sql, -1, &out, nullptr);
        if (rc != SQLITE_OK) Fail(handle, rc, file, sql);
    }

    // Opens and checks the file, loading every value; throws DamagedFile or Unavailable.
    static std::unique_ptr<Impl> Open(const fs::path& file, Values& values);
    // Copies the file as it is to the first free settings.db.damaged-<n> and
    // deletes the rows; returns the copy's name.
    fs::path DropRows(const std::vector<sqlite3_int64>& rows);
};

fs::path Connection::Impl::DropRows(const std::vector<sqlite3_int64>& rows) {
    fs::path copy;
    for (int n = 1;; ++n) {
        copy = file.string() + ".damaged-" + std::to_string(n);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(copy, ec))) break;
        if (n == 10000) throw Unavailable{"settings: no free name beside " + file.string(), false};
    }
    {
        Statement st(handle, "VACUUM INTO ?1");
        if (st.PrepareResult() != SQLITE_OK) Fail(handle, st.PrepareResult(), file, "copy");
        std::string name = copy.string();
        sqlite3_bind_text(st.Get(), 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(st.Get());
        if (rc != SQLITE_DONE) Fail(handle, rc, file, "copy before dropping rows");
    }
    Exec("BEGIN IMMEDIATE");
    for (sqlite3_int64 rowid : rows) {
        Statement st(handle, "DELETE FROM settings WHERE rowid = ?1");
        if (st.PrepareResult() != SQLITE_OK) Fail(handle, st.PrepareResult(), file, "drop row");
        sqlite3_bind_int64(st.Get(), 1, rowid);
        int rc = sqlite3_step(st.Get());
        if (rc != SQLITE_DONE) {
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
            Fail(handle, rc, file, "drop row");
        }
    }
    Exec("COMMIT");
    return copy;
}

std::unique_ptr<Connection::Impl> Connection::Impl::Open(const fs::path& file, Values& values) {
    auto db = std::make_unique<Impl>();
    db->file = file;
    int rc = sqlite3_open_v2(file.c_str(), &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK)
        throw Unavailable{"settings: cannot open " + file.string() + ": " +
                              (db->handle ? sqlite3_errmsg(db->handle) : sqlite3_errstr(rc)),
                          !IsLasting(rc)};
    sqlite3_extended_result_codes(db->handle, 1);
    sqlite3_busy_timeout(db->handle, OpenBusyMs);

    // Checks only read the file, so a damaged one is moved aside exactly as it
    // was found. The whole check compares every index with its table: a key
    // damaged on the table's page alone would otherwise be found by the index
    // when saving and missed by the load.
    db->Exec("PRAGMA synchronous=FULL");
    auto check = Query(db->handle, "PRAGMA integrity_check", file);
    if (check.empty() || check[0].empty() || check[0][0] != "ok")
        throw DamagedFile{"integrity check failed: " + (check.empty() || check[0].empty()
                                                            ? std::string("no answer")
                                                            : check[0][0])};
    // Known once the header has been read: a file that lets us read but not write
    // (its permissions, or a header asking for a newer writer) is no place to save.
    if (sqlite3_db_readonly(db->handle, "main") == 1)
        throw Unavailable{"settings: " + file.string() + " can only be opened read-only", false};

    bool hasTable = CheckSchema(db->handle, file);
    std::vector<sqlite3_int64> badRows;
    std::vector<std::string> badWhat;
    if (hasTable) {
        Statement st(db->handle, "SELECT key, value, rowid FROM settings NOT INDEXED");
        if (st.PrepareResult() != SQLITE_OK) Fail(db->handle, st.PrepareResult(), file, "load");
        for (;;) {
            rc = sqlite3_step(st.Get());
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) Fail(db->handle, rc, file, "load");
            std::string key;
            int value = 0;
            std::string problem = RowProblem(st.Get(), 0, 1, key, value);
            if (!problem.empty()) {
                badRows.push_back(sqlite3_column_int64(st.Get(), 2));
                badWhat.push_back(problem);
                continue;
            }
            values[key] = value;
        }
    }
    if (!badRows.empty()) {
        fs::path copy = db->DropRows(badRows);
        for (const std::string& what : badWhat)
            Log::Error(
                "settings: " + file.string() + ": " + what +
                "; dropped it, the other keys keep their values (the file as it was is kept in " +
                copy.string() + ")");
    }

    Query(db->handle, "PRAGMA journal_mode=WAL", file);
    if (!hasTable) db->Exec("CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
    db->Prepare(
        "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
        "excluded.value",
        db->upsert);
    db->Prepare("DELETE FROM settings WHERE key = ?1", db->remove);
    // The way the values are loaded: a scan of the table, not a look-up in its index.
    db->Prepare("SELECT value, typeof(value) FROM settings NOT INDEXED WHERE key = ?1",
                db->readBack);
    sqlite3_busy_timeout(db->handle, WriteBusyMs);
    return db;
}

Connection::Connection(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
Connection::~Connection() = default;

namespace {

// Moves the damaged `file` aside and starts a fresh one holding what could be read
// of it with `over` on top; logs one error saying what was kept.
std::unique_ptr<Connection> StartFresh(const fs::path& file, const std::string& reason,
                                       const Values* over, Values& values, OpenError& error) {
    values.clear();
    std::string why;
    auto aside = MoveAside(file, &why, Companions);
    if (!aside) {
        error = {"settings: " + file.string() + " is damaged (" + reason + ") and " + why, false};
        return nullptr;
    }
    Values kept = Salvage(*aside);
    std::string note = KeptNote(kept);
    if (over)
        for (auto& [key, value] : *over) kept[key] = value;
    Values fresh;
    try {
        auto impl = Connection::Impl::Open(file, fresh);
        std::unique_ptr<Connection> conn(new Connection(std::move(impl)));
        Changes rows;
        for (auto& [key, value] : kept) rows.emplace(key, value);
        std::string writeError;
        if (conn->Write(rows, writeError) != WriteResult::Saved) {
            error = {"settings: fresh " + file.string() + " cannot be written: " + writeError,
                     true};
            return nullptr;
        }
        Log::Error("settings: " + file.string() + " is damaged (" + reason + "); moved it to " +
                   aside->string() + " and started a fresh store" + note);
        values = std::move(kept);
        return conn;
    } catch (const DamagedFile& again) {
        error = {"settings: fresh " + file.string() + " cannot be used: " + again.reason, false};
    } catch (const Unavailable& u) {
        error = {u.message, u.retry};
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<Connection> Connection::Open(const fs::path& file, Values& values,
                                             OpenError& error) {
    try {
        return std::unique_ptr<Connection>(new Connection(Impl::Open(file, values)));
    } catch (const DamagedFile& damage) {
        return StartFresh(file, damage.reason, nullptr, values, error);
    } catch (const Unavailable& u) {
        values.clear();
        error = {u.message, u.retry};
    } catch (const std::exception& e) {
        values.clear();
        error = {"settings: " + file.string() + ": " + e.what(), false};
    }
    return nullptr;
}

std::unique_ptr<Connection> Connection::Replace(std::unique_ptr<Connection> old,
                                                const Values& values, std::string reason,
                                                OpenError& error) {
    fs::path file = old->_impl->file;
    old.reset();  // closed before the file is moved
    Values now;
    return StartFresh(file, reason, &values, now, error);
}

WriteResult Connection::Write(const Changes& changes, std::string& error) {
    sqlite3* h = _impl->handle;
    int failedRc = SQLITE_OK;
    auto step = [&](sqlite3_stmt* st) {
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(h);
            failedRc = rc;
        }
        return rc == SQLITE_DONE;
    };
    auto exec = [&](const char* sql) {
        int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        error = sqlite3_errmsg(h);
        failedRc = rc;
        return false;
    };
    bool ok = exec("BEGIN IMMEDIATE");
    if (ok) {
        for (auto& [key, value] : changes) {
            sqlite3_stmt* st = value ? _impl->upsert : _impl->remove;
            sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
            if (value) sqlite3_bind_int64(st, 2, *value);
            if (!(ok = step(st))) break;
        }
        if (ok) ok = exec("COMMIT");
        if (!ok && !sqlite3_get_autocommit(h))
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (!ok) return IsDamage(failedRc) ? WriteResult::Mismatch : WriteResult::Failed;

    sqlite3_stmt* rb = _impl->readBack;
    for (auto& [key, value] : changes) {
        sqlite3_bind_text(rb, 1, key.data(), int(key.size()), SQLITE_STATIC);
        int found = 0;
        bool same = true;
        int rc;
        while ((rc = sqlite3_step(rb)) == SQLITE_ROW) {
            ++found;
            same = same && value && sqlite3_column_type(rb, 0) == SQLITE_INTEGER &&
                   sqlite3_column_int64(rb, 0) == *value;
        }
        sqlite3_reset(rb);
        sqlite3_clear_bindings(rb);
        if (rc != SQLITE_DONE) {
            error = std::string("reading back: ") + sqlite3_errstr(rc);
            return IsDamage(rc) ? WriteResult::Mismatch : WriteResult::Failed;
        }
        if (found == (value ? 1 : 0) && same) continue;
        error = "key '" + Shown(key) + "' " +
                (found == 0  ? "is missing when read back"
                 : !value    ? "is still there after it was deleted"
                 : found > 1 ? "is there more than once"
                             : "reads back another value");
        return WriteResult::Mismatch;
    }
    return WriteResult::Saved;
}

Values ReadWhatCan(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return {};
    return Salvage(file);
}

}  // namespace SettingsFile
