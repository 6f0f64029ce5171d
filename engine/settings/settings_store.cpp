// SQLite backing of the settings store: open and check the file, load it whole,
// write pending changes in one transaction.
#include "engine/settings/settings_store.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "engine/log/log.h"

namespace {

SettingsStore* gMain = nullptr;

// How long a flush waits for another program's lock before it gives up and
// leaves the retry to a later frame.
constexpr int FlushBusyMs = 5;
// Opening waits longer, once at start-up: another run's flush is quick.
constexpr int OpenBusyMs = 250;

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The first settings.db.damaged-<n> (from 1) that does not exist.
std::filesystem::path FreeAsideName(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    for (int n = 1; n < 100000; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + std::to_string(n);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(aside, ec))) return aside;
    }
    throw std::runtime_error("no free name beside " + file.string());
}

// "file:<path>?immutable=1", the path percent-encoded where URIs need it.
std::string ImmutableUri(const std::filesystem::path& file) {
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

// A row the store cannot take; dropped alone when the file is opened.
struct BadRow {
    sqlite3_int64 rowid;
    std::string what;
};

// The file exists but is not a settings database we can trust; it is moved
// aside rather than reused or overwritten.
struct DamagedFile {
    std::string reason;
};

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

bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Raises the right error for a failed call: damage moves the file aside,
// anything else (locks, access, disk) means the file cannot be used now.
[[noreturn]] void Fail(sqlite3* db, int rc, const std::filesystem::path& file, const char* what) {
    std::string msg = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (IsDamage(rc)) throw DamagedFile{msg};
    throw SettingsError("settings: " + file.string() + ": " + msg);
}

// Runs one statement to its end and returns every row as text.
std::vector<std::vector<std::string>> Query(sqlite3* db, const char* sql,
                                            const std::filesystem::path& file) {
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
void CheckSchema(sqlite3* db, const std::filesystem::path& file, bool& hasTable) {
    hasTable = false;
    auto objects = Query(db,
                         "SELECT type, name FROM sqlite_schema "
                         "WHERE substr(name, 1, 7) <> 'sqlite_'",
                         file);
    for (auto& o : objects) {
        if (o[0] == "table" && o[1] == "settings") {
            hasTable = true;
            continue;
        }
        throw DamagedFile{"unexpected " + Log::Field(o[0]) + " '" + Log::Field(o[1]) + "'"};
    }
    if (!hasTable) return;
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
}

}  // namespace

struct SettingsStore::Db {
    sqlite3* handle = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    std::filesystem::path file;

    ~Db() {
        // Every statement goes before the connection, or the close fails and
        // leaves the file open.
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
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
        throw SettingsError("settings: " + file.string() + ": " + sql + ": " + msg);
    }

    void Prepare(const char* sql, sqlite3_stmt*& out) {
        int rc = sqlite3_prepare_v2(handle, sql, -1, &out, nullptr);
        if (rc != SQLITE_OK) Fail(handle, rc, file, sql);
    }

    // Opens and checks the file, loading every value. Throws DamagedFile or
    // SettingsError. `readOnly` only reads what it can (for a store that will
    // live in memory): nothing is created, repaired or prepared for writing.
    static std::unique_ptr<Db> Open(const std::filesystem::path& file,
                                    std::map<std::string, int, std::less<>>& values,
                                    bool readOnly = false);
    // Copies the file as it is to the first free settings.db.damaged-<n> and
    // deletes the rows; returns the copy's name.
    std::filesystem::path DropRows(const std::vector<BadRow>& bad);
};

std::filesystem::path SettingsStore::Db::DropRows(const std::vector<BadRow>& bad) {
    std::filesystem::path copy = FreeAsideName(file);
    {
        Statement st(handle, "VACUUM INTO ?1");
        if (st.PrepareResult() != SQLITE_OK) Fail(handle, st.PrepareResult(), file, "copy");
        std::string name = copy.string();
        sqlite3_bind_text(st.Get(), 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(st.Get());
        if (rc != SQLITE_DONE) Fail(handle, rc, file, "copy before dropping rows");
    }
    Exec("BEGIN IMMEDIATE");
    for (const BadRow& row : bad) {
        Statement st(handle, "DELETE FROM settings WHERE rowid = ?1");
        if (st.PrepareResult() != SQLITE_OK) Fail(handle, st.PrepareResult(), file, "drop row");
        sqlite3_bind_int64(st.Get(), 1, row.rowid);
        int rc = sqlite3_step(st.Get());
        if (rc != SQLITE_DONE) {
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
            Fail(handle, rc, file, "drop row");
        }
    }
    Exec("COMMIT");
    return copy;
}

std::unique_ptr<SettingsStore::Db> SettingsStore::Db::Open(
    const std::filesystem::path& file, std::map<std::string, int, std::less<>>& values,
    bool readOnly) {
    auto db = std::make_unique<Db>();
    db->file = file;
    int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                         : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // Reading only, the file is taken as it lies: no journal is opened or
    // created beside it, which is what a broken folder may not allow.
    std::string name = readOnly ? ImmutableUri(file) : file.string();
    int rc = sqlite3_open_v2(name.c_str(), &db->handle, flags, nullptr);
    if (rc != SQLITE_OK)
        throw SettingsError("settings: cannot open " + file.string() + ": " +
                            (db->handle ? sqlite3_errmsg(db->handle) : sqlite3_errstr(rc)));
    sqlite3_extended_result_codes(db->handle, 1);
    if (!readOnly && sqlite3_db_readonly(db->handle, "main") == 1)
        throw SettingsError("settings: " + file.string() + " can only be opened read-only");
    // Another run flushing at the same moment holds the write lock briefly;
    // flushes themselves wait far less (see Flush).
    sqlite3_busy_timeout(db->handle, OpenBusyMs);

    // Checks only read the file, so a damaged one is moved aside exactly as it
    // was found. The first read of the header: a file that is not SQLite fails here.
    if (!readOnly) db->Exec("PRAGMA synchronous=FULL");
    auto check = Query(db->handle, "PRAGMA quick_check", file);
    if (check.empty() || check[0].empty() || check[0][0] != "ok")
        throw DamagedFile{"integrity check failed: " + (check.empty() || check[0].empty()
                                                            ? std::string("no answer")
                                                            : check[0][0])};

    bool hasTable = false;
    CheckSchema(db->handle, file, hasTable);

    std::vector<BadRow> bad;
    if (hasTable) {
        Statement st(db->handle,
                     "SELECT key, value, typeof(key), typeof(value), rowid FROM settings");
        if (st.PrepareResult() != SQLITE_OK) Fail(db->handle, st.PrepareResult(), file, "load");
        for (;;) {
            rc = sqlite3_step(st.Get());
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) Fail(db->handle, rc, file, "load");
            std::string key = ColumnText(st.Get(), 0);
            sqlite3_int64 rowid = sqlite3_column_int64(st.Get(), 4);
            if (ColumnText(st.Get(), 2) != "text") {
                bad.push_back({rowid, "a key stored as " + ColumnText(st.Get(), 2) + ", not text"});
                continue;
            }
            sqlite3_int64 v = sqlite3_column_int64(st.Get(), 1);
            if (ColumnText(st.Get(), 3) != "integer" || v < INT32_MIN || v > INT32_MAX) {
                std::string shown = ColumnText(st.Get(), 1);
                if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
                bad.push_back(
                    {rowid, "key '" + key + "': value '" + shown + "' is not a 32-bit integer"});
                continue;
            }
            values[key] = int(v);
        }
    }
    if (readOnly) return db;

    if (!bad.empty()) {
        std::filesystem::path copy = db->DropRows(bad);
        for (const BadRow& row : bad)
            Log::Error("settings: " + file.string() + ": " + row.what +
                       "; dropped it, the other keys keep their values (the file as it was is "
                       "kept in " +
                       copy.string() + ")");
    }

    Query(db->handle, "PRAGMA journal_mode=WAL", file);
    if (!hasTable) db->Exec("CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
    db->Prepare(
        "INSERT INTO settings(key, value) VALUES(?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        db->upsert);
    db->Prepare("DELETE FROM settings WHERE key = ?1", db->remove);
    sqlite3_busy_timeout(db->handle, FlushBusyMs);
    return db;
}

namespace {

// Renames the file (and its journal files) to the first free settings.db.damaged-<n>.
std::filesystem::path MoveAside(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    {
        fs::path aside = FreeAsideName(file);
        std::error_code ec;
        fs::rename(file, aside, ec);
        if (ec)
            throw SettingsError("settings: cannot move damaged " + file.string() + " to " +
                                aside.string() + ": " + ec.message());
        // A journal left beside a fresh file would be replayed into it.
        for (const char* suffix : {"-wal", "-shm"}) {
            fs::path side = file;
            side += suffix;
            if (!fs::exists(fs::symlink_status(side, ec))) continue;
            fs::path sideAside = aside;
            sideAside += suffix;
            fs::rename(side, sideAside, ec);
            if (ec)
                throw SettingsError("settings: cannot move " + side.string() + " to " +
                                    sideAside.string() + ": " + ec.message());
        }
        return aside;
    }
}

}  // namespace

SettingsStore::SettingsStore() {
    _spareNodes.reserve(MaxSpareNodes);
}

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::filesystem::path& dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec)
        throw SettingsError("settings: cannot create folder " + dataDir.string() + ": " +
                            ec.message());
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    store->_file = dataDir / FileName;
    try {
        store->_db = Db::Open(store->_file, store->_values);
    } catch (const DamagedFile& damage) {
        store->_values.clear();
        std::filesystem::path aside = MoveAside(store->_file);
        Log::Error("settings: " + store->_file.string() + " is damaged (" + damage.reason +
                   "); moved it to " + aside.string() + " and started a fresh store");
        try {
            store->_db = Db::Open(store->_file, store->_values);
        } catch (const DamagedFile& again) {
            throw SettingsError("settings: fresh " + store->_file.string() +
                                " cannot be used: " + again.reason);
        }
    }
    return store;
}

std::unique_ptr<SettingsStore> SettingsStore::InMemory(std::string reason) {
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    store->_problem = std::move(reason);
    return store;
}

std::unique_ptr<SettingsStore> SettingsStore::OpenOrInMemory(const std::filesystem::path& dataDir) {
    try {
        return Open(dataDir);
    } catch (const std::exception& e) {
        auto store = InMemory(e.what());
        store->_file = dataDir / FileName;
        // What can still be read is shown, so the player sees their progress.
        try {
            std::error_code ec;
            if (std::filesystem::is_regular_file(store->_file, ec))
                Db::Open(store->_file, store->_values, true);
        } catch (...) {
            store->_values.clear();
        }
        Log::Error(std::string(e.what()) + "; progress will not be kept in this run");
        return store;
    }
}

SettingsStore::~SettingsStore() {
    if (!_pending.empty() && _db) Flush();
    if (gMain == this) gMain = nullptr;
}

SettingsHealth SettingsStore::Health() const {
    if (!_db) return SettingsHealth::NotKept;
    return _flushFailed ? SettingsHealth::Unsaved : SettingsHealth::Saved;
}

std::string SettingsStore::Notice() const {
    switch (Health()) {
        case SettingsHealth::Saved:
            return {};
        case SettingsHealth::Unsaved:
            return "Progress could not be saved; trying again";
        case SettingsHealth::NotKept:
            return "Storage unusable: progress will not be kept";
    }
    return {};
}

void SettingsStore::RetryIfDue() {
    if (!_db || !_flushFailed || _pending.empty()) return;
    if (SteadySeconds() < _retryAt) return;
    Flush();
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    auto it = _values.find(key);
    return it == _values.end() ? defaultValue : it->second;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    auto it = _values.find(key);
    if (it != _values.end())
        it->second = value;
    else
        _values.emplace(std::string(key), value);
    MarkPending(key, value);
}

// The map's nodes of written changes are kept and refilled, so that the change of a value
// made every few seconds (the coin balance) does not allocate.
void SettingsStore::MarkPending(std::string_view key, std::optional<int> value) {
    auto it = _pending.find(key);
    if (it != _pending.end()) {
        it->second = value;
        return;
    }
    if (_spareNodes.empty()) {
        _pending.emplace(std::string(key), value);
        return;
    }
    auto node = std::move(_spareNodes.back());
    _spareNodes.pop_back();
    node.key().assign(key);
    node.mapped() = value;
    _pending.insert(std::move(node));
}

bool SettingsStore::HasKey(std::string_view key) const {
    return _values.find(key) != _values.end();
}

void SettingsStore::DeleteKey(std::string_view key) {
    auto it = _values.find(key);
    if (it == _values.end()) return;
    _values.erase(it);
    MarkPending(key, std::nullopt);
}

bool SettingsStore::Flush() {
    if (!_db) return false;
    if (_pending.empty()) return true;
    sqlite3* h = _db->handle;
    std::string error;
    auto run = [&](sqlite3_stmt* st) {
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_DONE) error = sqlite3_errmsg(h);
        return rc == SQLITE_DONE;
    };
    auto exec = [&](const char* sql) {
        if (sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        error = sqlite3_errmsg(h);
        return false;
    };

    bool ok = exec("BEGIN IMMEDIATE");
    if (ok) {
        for (auto& [key, value] : _pending) {
            sqlite3_stmt* st = value ? _db->upsert : _db->remove;
            sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
            if (value) sqlite3_bind_int64(st, 2, *value);
            if (!(ok = run(st))) break;
        }
        if (ok) ok = exec("COMMIT");
        if (!ok && !sqlite3_get_autocommit(h))
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (!ok) {
        // Retries repeat the same failure: the log gets it once, and again when it changes.
        if (!_flushFailed || error != _problem)
            Log::Error("settings: " + _file.string() + ": cannot write " +
                       std::to_string(_pending.size()) + " change(s): " + error +
                       "; keeping them in memory and trying again");
        _flushFailed = true;
        _problem = error;
        _retryAt = SteadySeconds() + RetryInterval;
        return false;
    }
    if (_flushFailed)
        Log::Info("settings: " + _file.string() + ": the changes that waited are saved now");
    while (!_pending.empty()) {
        auto node = _pending.extract(_pending.begin());
        if (_spareNodes.size() < MaxSpareNodes) _spareNodes.push_back(std::move(node));
    }
    _flushFailed = false;
    _problem.clear();
    return true;
}

bool SettingsStore::FlushMain() {
    return !gMain || gMain->Flush();
}

SettingsStore& SettingsStore::Main() {
    if (!gMain) throw std::logic_error("settings: no main settings store has been set");
    return *gMain;
}

bool SettingsStore::HasMain() {
    return gMain != nullptr;
}

void SettingsStore::SetMain(SettingsStore* store) {
    gMain = store;
}
