// The settings store with files damaged in ways the first checks did not see:
// rows still readable in a damaged file, a key index that no longer matches its
// table (found at open, and found by a save that does not read back), a locked
// file at start-up and a header that only lets the file be read.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/log/log.h"
#include "engine/settings/settings_store.h"
#include "tests/engine/settings/raw_settings_file.h"
#include "tests/file_text.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using SettingsTest::RawExec;
using TestFiles::ReadFile;
using TestFiles::WriteFile;

// The root page of a table or index, from the file's schema.
int RootPage(const fs::path& file, const char* name) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    int page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return page;
}

constexpr size_t PageSize = 4096;

// Overwrites the first `from` inside page `page` (1-based) with `to`.
void PatchOnPage(const fs::path& file, int page, const std::string& from, const std::string& to) {
    std::string bytes = ReadFile(file);
    size_t begin = (size_t(page) - 1) * PageSize;
    size_t at = bytes.find(from, begin);
    ASSERT_NE(at, std::string::npos) << from << " not in the file";
    ASSERT_LT(at, begin + PageSize) << from << " not on page " << page;
    bytes.replace(at, to.size(), to);
    WriteFile(file, bytes);
}

// A store file as the game leaves it: 180 coins, the third level, sound off.
void WriteProgress(const fs::path& dir) {
    auto store = SettingsStore::Open(dir);
    store->SetInt("shopping_coin", 180);
    store->SetInt("CurLevelIndex", 2);
    store->SetInt("is_sound_on", 0);
}

struct SettingsDamage : ::testing::Test {
    TempDir dir;
    LogCapture log;
    fs::path File() const { return dir / SettingsStore::FileName; }
    void TearDown() override { SettingsStore::SetMain(nullptr); }
};

// Another program holding the file's exclusive lock (a rollback journal, so
// readers are kept out too) until Release.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const fs::path& file) {
        sqlite3_open(file.c_str(), &_db);
        sqlite3_exec(_db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        _ok = sqlite3_exec(_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ExclusiveHolder() { Release(); }
    // Commits `sql`, run inside the held transaction, and lets go.
    void Release(const char* sql = nullptr) {
        if (!_db) return;
        if (sql) sqlite3_exec(_db, sql, nullptr, nullptr, nullptr);
        sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(_db);
        _db = nullptr;
    }
    bool Ok() const { return _ok; }

private:
    sqlite3* _db = nullptr;
    bool _ok = false;
};

bool WaitUntilSaved(SettingsStore& store) {
    for (int i = 0; i < 2500; ++i) {
        store.Poll();
        if (store.Health() == SettingsHealth::Saved && !store.HasPendingChanges()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace

// Damage that leaves the rows readable costs nothing of them: the file is moved
// aside and what passes the row checks starts the fresh file.
TEST_F(SettingsDamage, ReadableRowsOfADamagedFileAreCarriedIntoTheFreshOne) {
    struct Case {
        const char* name;
        void (*damage)(const fs::path& file);
    };
    const Case cases[] = {
        // One byte of the key on the table's page; the index still has it right.
        {"key damaged on the table page",
         [](const fs::path& f) {
             PatchOnPage(f, RootPage(f, "settings"), "shopping_coin", "shop\xb5");
         }},
        // The index's page turned to noise; the table is whole.
        {"index page overwritten",
         [](const fs::path& f) {
             std::string bytes = ReadFile(f);
             size_t at = (size_t(RootPage(f, "sqlite_autoindex_settings_1")) - 1) * PageSize;
             bytes.replace(at, PageSize, std::string(PageSize, '\x5a'));
             WriteFile(f, bytes);
         }},
        // Something else's table beside ours.
        {"foreign table", [](const fs::path& f) { RawExec(f, "CREATE TABLE scores(x INTEGER)"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        fs::path file = d / SettingsStore::FileName;
        WriteProgress(d.Path());
        c.damage(file);
        log.Clear();
        {
            auto store = SettingsStore::Open(d.Path());
            EXPECT_EQ(store->GetInt("shopping_coin", -1), 180);
            EXPECT_EQ(store->GetInt("CurLevelIndex", -1), 2);
            EXPECT_EQ(store->GetInt("is_sound_on", -1), 0);
            EXPECT_FALSE(store->HasKey("shop\xb5ping_coin"))
                << "a key that is not text is no setting";
        }
        ASSERT_TRUE(fs::exists(d / "settings.db.damaged-1"));
        auto errors = log.Texts(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(
            errors[0].find("moved it to " + (d / "settings.db.damaged-1").string() +
                           " and started a fresh store; kept 3 rows of it (CurLevelIndex = 2, "
                           "is_sound_on = 0, shopping_coin = 180)"),
            std::string::npos)
            << errors[0];
        // Nothing else is left beside the two files.
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(d.Path())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"settings.db", "settings.db.damaged-1"}));
        // The fresh file holds them on its own.
        auto again = SettingsStore::Open(d.Path());
        EXPECT_EQ(again->GetInt("shopping_coin", -1), 180);
        EXPECT_FALSE(fs::exists(d / "settings.db.damaged-2"));
    }
}

// The stale index at work: a run that starts from it keeps its coins, and each
// save reads back.
TEST_F(SettingsDamage, AStaleKeyIndexIsCaughtAtOpenAndTheNextSavesReadBack) {
    WriteProgress(dir.Path());
    PatchOnPage(File(), RootPage(File(), "settings"), "shopping_coin", "shop\xb5");
    for (int run = 0; run < 3; ++run) {
        auto store = SettingsStore::Open(dir.Path());
        int start = store->GetInt("shopping_coin", 0);
        EXPECT_EQ(start, 180 + 20 * run) << "run " << run;
        store->SetInt("shopping_coin", start + 20);
        EXPECT_TRUE(store->Flush());
        EXPECT_EQ(store->Health(), SettingsHealth::Saved);
    }
    EXPECT_EQ(log.Count(LogLevel::Error, "is damaged"), 1) << "found once, at the first open";
}

// Damage that comes after the open (another program wrote the damaged page back):
// the save updates the row the index finds, the scan does not find it, and the
// store starts a fresh file with everything it holds, saying so once.
TEST_F(SettingsDamage, ASaveThatDoesNotReadBackStartsAFreshFileAndSaysSo) {
    WriteProgress(dir.Path());
    auto store = SettingsStore::Open(dir.Path());
    SettingsStore::SetMain(store.get());
    PatchOnPage(File(), RootPage(File(), "settings"), "shopping_coin", "shop\xb5");
    // Another program touches the same page by row number, without the index: the
    // damaged page goes into the journal, where the store's connection reads it.
    RawExec(File(),
            "UPDATE settings SET value = 5 WHERE rowid = (SELECT max(rowid) FROM settings)");
    log.Clear();
    store->SetInt("shopping_coin", 200);
    EXPECT_TRUE(store->Flush());
    EXPECT_EQ(store->Health(), SettingsHealth::Saved);
    EXPECT_EQ(store->Notice(), "Settings file was damaged; progress saved anew");
    auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("a saved value did not read back: key 'shopping_coin' is missing when "
                             "read back"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find(" moved it to " + (dir / "settings.db.damaged-1").string()),
              std::string::npos)
        << errors[0];
    // Later saves go to the fresh file, which reads back.
    store->SetInt("shopping_coin", 220);
    EXPECT_TRUE(store->Flush());
    store.reset();
    auto next = SettingsStore::Open(dir.Path());
    EXPECT_EQ(next->GetInt("shopping_coin", -1), 220);
    EXPECT_EQ(next->GetInt("CurLevelIndex", -1), 2);
    EXPECT_EQ(next->GetInt("is_sound_on", -1), 0);
    EXPECT_EQ(log.Count(LogLevel::Error, "damaged"), 1);
}

// A lock held at start-up is waited out like a failed flush: the run keeps its
// progress in memory, takes in what the other program wrote once the file opens,
// and saves its own changes over it.
TEST_F(SettingsDamage, AFileLockedAtOpenIsRetriedAndMergedWhenItOpens) {
    RawExec(File(),
            "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
            "INSERT INTO settings VALUES('shopping_coin', 60);");
    ExclusiveHolder other(File());
    ASSERT_TRUE(other.Ok());
    auto store = SettingsStore::OpenOrInMemory(dir.Path());
    SettingsStore::SetMain(store.get());
    EXPECT_EQ(store->Health(), SettingsHealth::Unsaved);
    EXPECT_EQ(store->Notice(), "Progress could not be saved; trying again");
    EXPECT_EQ(log.Count(LogLevel::Error, "trying the file again"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "will not be kept"), 0);
    store->SetInt("shopping_coin", 440);
    store->FlushInBackground();
    std::this_thread::sleep_for(std::chrono::duration<double>(2.5 * SettingsStore::RetryInterval));
    EXPECT_FALSE(store->IsSaved(store->LastTicket()));
    EXPECT_EQ(store->GetInt("shopping_coin"), 440);
    other.Release("INSERT INTO settings VALUES('CurLevelIndex', 2)");
    ASSERT_TRUE(WaitUntilSaved(*store));
    EXPECT_EQ(store->GetInt("CurLevelIndex", -1), 2) << "the file's values are taken in";
    EXPECT_EQ(store->GetInt("shopping_coin"), 440) << "the run's changes stay on top";
    store.reset();
    auto reopened = SettingsStore::Open(dir.Path());
    EXPECT_EQ(reopened->GetInt("shopping_coin"), 440);
    EXPECT_EQ(reopened->GetInt("CurLevelIndex"), 2);
}

// A header asking for a newer writer lets the file be read, never written: the
// store says so at the start and does not retry for ever; the file stays as it is.
TEST_F(SettingsDamage, AFileThatOpensReadOnlyIsKnownAtOpen) {
    WriteProgress(dir.Path());
    std::string bytes = ReadFile(File());
    bytes[18] = '\x03';  // file format write version
    WriteFile(File(), bytes);
    EXPECT_THROW(SettingsStore::Open(dir.Path()), SettingsError);
    auto store = SettingsStore::OpenOrInMemory(dir.Path());
    EXPECT_EQ(store->Health(), SettingsHealth::NotKept);
    EXPECT_NE(store->Problem().find("can only be opened read-only"), std::string::npos)
        << store->Problem();
    EXPECT_EQ(store->GetInt("shopping_coin", -1), 180) << "what can be read is shown";
    store->SetInt("shopping_coin", 200);
    EXPECT_FALSE(store->Flush());
    std::this_thread::sleep_for(std::chrono::duration<double>(1.5 * SettingsStore::RetryInterval));
    store.reset();
    EXPECT_EQ(log.Count(LogLevel::Error, "will not be kept"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "cannot write"), 0) << "no retries";
    EXPECT_TRUE(ReadFile(File()) == bytes);
    EXPECT_FALSE(fs::exists(dir / "settings.db.damaged-1"));
}
