// The settings store when things go wrong: single bad rows, a lock held by
// another program, storage that cannot be used at all.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/settings/data_dir.h"
#include "engine/settings/settings_store.h"
#include "tests/engine/settings/raw_settings_file.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using SettingsTest::RawExec;

// Another program holding the write lock on the file until it is destroyed.
class HeldLock {
public:
    // BEGIN EXCLUSIVE takes the lock at once, not at the first write, so the file is held by the
    // time the constructor returns. Success is only recorded here; a test has to assert Ok()
    // before it relies on the lock.
    explicit HeldLock(const fs::path& file) {
        sqlite3_open(file.c_str(), &_db);
        _ok = sqlite3_exec(_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Nothing was written inside the transaction, so the rollback gives up the lock and leaves the
    // file's contents as they were.
    ~HeldLock() {
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(_db);
    }
    bool Ok() const { return _ok; }

private:
    sqlite3* _db = nullptr;
    bool _ok = false;
};

struct SettingsFaults : ::testing::Test {
    TempDir dir;
    LogCapture log;
    fs::path File() const { return dir / SettingsStore::FileName; }
    // The main store is set through a static call and would outlast the test. gtest runs TearDown
    // even when a failed ASSERT has left the test body early.
    void TearDown() override { SettingsStore::SetMain(nullptr); }
};

}  // namespace

// Each case builds a file with two good rows and a bad one, opens it, and then looks at four
// things: the values read, the single log line, the copy set aside, and the live file opened a
// second time.
TEST_F(SettingsFaults, OneBadRowIsDroppedAloneAndTheFileKeptAsACopy) {
    struct Case {
        // A VALUES tuple, pasted as it is into the INSERT below.
        const char* row;
        // Only the middle of the log line; the path before it and the sentence after it are the
        // same for all cases.
        std::string error;
    };
    // SQLite's column types are only preferences, so all four rows get past the CREATE TABLE:
    // 'abc' stays text, 2.5 stays a real, and a blob key is not turned into text. 5000000000 fits
    // SQLite's 64-bit integers but is above the 32-bit limit of 2147483647.
    const Case cases[] = {
        {"('shopping_coin', 'abc')", "key 'shopping_coin': value 'abc' is not a 32-bit integer"},
        {"('shopping_coin', 5000000000)",
         "key 'shopping_coin': value '5000000000' is not a 32-bit integer"},
        {"('shopping_coin', 2.5)", "key 'shopping_coin': value '2.5' is not a 32-bit integer"},
        {"(x'00ff', 3)", "a key stored as blob, not text"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, since copies are numbered and the test expects the name
        // ending in damaged-1 each time.
        TempDir d;
        fs::path file = d / SettingsStore::FileName;
        RawExec(file,
                "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                "INSERT INTO settings VALUES('CurLevelIndex', 2), ('is_sound_on', 0);"
                "INSERT INTO settings VALUES " +
                    std::string(c.row) + ";");
        // The fixture's log spans all cases; without this the count of one error would fail from
        // the second case on.
        log.Clear();
        {
            auto store = SettingsStore::Open(d.Path());
            EXPECT_EQ(store->GetInt("CurLevelIndex"), 2) << c.row;
            EXPECT_EQ(store->GetInt("is_sound_on", 1), 0) << c.row;
            // Getting the default back shows the key is absent, not stored as 0. In the blob case
            // this key was never inserted, so the check holds there too.
            EXPECT_EQ(store->GetInt("shopping_coin", -1), -1) << c.row;
            // A dropped row is not a storage failure: the store can still write, so its health
            // stays Saved.
            EXPECT_EQ(store->Health(), SettingsHealth::Saved);
        }
        auto errors = log.Texts(LogLevel::Error);
        // Fatal on purpose, as errors[0] is read below.
        ASSERT_EQ(errors.size(), 1u) << c.row;
        const fs::path copy = d / "settings.db.damaged-1";
        EXPECT_EQ(errors[0], "settings: " + file.string() + ": " + c.error +
                                 "; dropped it, the other keys keep their values (the file as it "
                                 "was is kept in " +
                                 copy.string() + ")");
        // The copy still holds the bad row; the live file no longer does.
        auto kept = SettingsStore::OpenOrInMemory(d.Path());
        EXPECT_EQ(kept->GetInt("CurLevelIndex"), 2);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // The copy is read through plain SQLite, because opening it as a store would run the same
        // row checks and drop the row being counted.
        sqlite3_prepare_v2(db, "SELECT count(*) FROM settings", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        // Two good rows and the bad one make 3, so the copy was taken before the row was dropped.
        EXPECT_EQ(sqlite3_column_int(st, 0), 3);
        sqlite3_finalize(st);
        sqlite3_close(db);
        EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u) << "reopening finds nothing more";
    }
}

TEST_F(SettingsFaults, ALockedStoreKeepsChangesRetriesWithoutBlockingAndSaysSo) {
    auto store = SettingsStore::Open(dir.Path());
    // Engine frames retry the main store, so without this call RunFrames would leave this one
    // alone.
    SettingsStore::SetMain(store.get());
    Engine engine;
    {
        HeldLock lock(File());
        ASSERT_TRUE(lock.Ok());
        store->SetInt("shopping_coin", 180);
        // The clock covers both direct flushes and all thirty frames, so a wait in any of them
        // counts against the one second.
        auto begin = std::chrono::steady_clock::now();
        EXPECT_FALSE(SettingsStore::FlushMain());
        EXPECT_FALSE(store->Flush());
        // Frames go on at their pace while the store retries underneath.
        engine.RunFrames(30);
        double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        EXPECT_LT(waited, 1.0) << "flushes must not wait seconds for the lock";
        EXPECT_EQ(store->Health(), SettingsHealth::Unsaved);
        EXPECT_EQ(store->Notice(), "Progress could not be saved; trying again");
        EXPECT_EQ(store->GetInt("shopping_coin"), 180);
        EXPECT_TRUE(store->HasPendingChanges());
        // One line in the log for the repeated failure, not one per try.
        EXPECT_EQ(log.Count(LogLevel::Error, "cannot write 1 change(s)"), 1);
    }
    // Once the lock is gone a later frame saves what waited.
    std::this_thread::sleep_for(std::chrono::duration<double>(SettingsStore::RetryInterval + 0.05));
    // One frame is enough: the sleep was longer than RetryInterval, so the next try is due.
    engine.RunFrames(1);
    EXPECT_EQ(store->Health(), SettingsHealth::Saved);
    EXPECT_EQ(store->Notice(), "");
    EXPECT_FALSE(store->HasPendingChanges());
    // Read by a second store, which sees only what reached the file, not the first store's memory.
    EXPECT_EQ(SettingsStore::OpenOrInMemory(dir.Path())->GetInt("shopping_coin"), 180);
}

TEST_F(SettingsFaults, UnusableStorageGivesAStoreInMemoryThatSaysProgressIsNotKept) {
    // A file where the data folder should be, a locked file, a read-only folder.
    std::ofstream(dir / "plain-file") << "x";
    // EXPECT_THROW checks only the type. The inner catch checks the text and throws the error on,
    // so both are covered, and a call that throws nothing still fails.
    EXPECT_THROW(
        {
            try {
                ResolveDataDir((dir / "plain-file").string());
            } catch (const SettingsError& e) {
                EXPECT_EQ(std::string(e.what()), "settings: data directory " +
                                                     (dir / "plain-file").string() +
                                                     " is a file, not a folder");
                throw;
            }
        },
        SettingsError);

    {
        // Leaving the block flushes the 1 and closes the file cleanly. That also removes the
        // journal file, whose name the folder made below needs.
        auto first = SettingsStore::Open(dir.Path());
        first->SetInt("CurLevelIndex", 1);
    }
    {
        // The journal's place is taken by a folder: the file reads, but cannot be written.
        fs::create_directory(dir / "settings.db-wal");
        log.Clear();
        auto store = SettingsStore::OpenOrInMemory(dir.Path());
        EXPECT_EQ(store->Health(), SettingsHealth::NotKept);
        EXPECT_EQ(store->Notice(), "Storage unusable: progress will not be kept");
        EXPECT_EQ(log.Count(LogLevel::Error, "progress will not be kept"), 1);
        EXPECT_NE(store->Problem().find(File().string()), std::string::npos) << store->Problem();
        EXPECT_EQ(store->GetInt("CurLevelIndex"), 1) << "what could be read is shown";
        store->SetInt("CurLevelIndex", 2);
        EXPECT_EQ(store->GetInt("CurLevelIndex"), 2);
        // A store that keeps nothing must not report a successful flush, even though the new value
        // can be read back.
        EXPECT_FALSE(store->Flush());
        // The store is still alive here, so its destructor runs with the path usable again and
        // must still not write the 2. The Open below also needs the name free.
        fs::remove(dir / "settings.db-wal");
    }
    // The run in memory wrote nothing over the file it could not use.
    EXPECT_EQ(SettingsStore::Open(dir.Path())->GetInt("CurLevelIndex"), 1);
    {
        TempDir d;
        fs::create_directory(d / SettingsStore::FileName);  // a folder where the file should be
        auto store = SettingsStore::OpenOrInMemory(d.Path());
        EXPECT_EQ(store->Health(), SettingsHealth::NotKept);
        // Unlike the case above there was nothing to read, so the store starts empty.
        EXPECT_FALSE(store->HasKey("CurLevelIndex"));
    }

    if (geteuid() != 0) {  // root writes anywhere
        TempDir ro;
        // 0500 lets the owner list and enter the folder but not create the database in it.
        chmod(ro.Path().c_str(), 0500);
        auto store = SettingsStore::OpenOrInMemory(ro.Path());
        EXPECT_EQ(store->Health(), SettingsHealth::NotKept);
        chmod(ro.Path().c_str(), 0700);
    }
    auto none = SettingsStore::InMemory("settings: no data directory");
    EXPECT_EQ(none->Health(), SettingsHealth::NotKept);
    none->SetInt("a", 1);
    EXPECT_EQ(none->GetInt("a"), 1);
}
