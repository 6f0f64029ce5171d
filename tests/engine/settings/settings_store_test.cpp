/*
 * Checks how integer settings travel between a store's memory and its SQLite file, and how the
 * folder for that file is chosen. Values go into a store, a flush or the store's destruction
 * carries them to disk, and a second store opened on the same folder shows what arrived. Other
 * tests put a damaged file, a locked one or a folder in the way and look at the error log, the
 * files set aside or the exception. The fixture gives each test its own folder and log, but the
 * main store and the environment variables belong to the whole process, so tests that change them
 * must undo it.
 */
#include "engine/settings/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/log/log.h"
#include "engine/settings/data_dir.h"
#include "tests/engine/settings/raw_settings_file.h"
#include "tests/file_text.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using SettingsTest::RawExec;
using TestFiles::ReadFile;

// The layout a store accepts. The ForeignTable case adds a second table to it, so that the extra
// table is the only thing wrong with that file.
const char* const Schema = "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL);";

struct SettingsStoreTest : ::testing::Test {
    TempDir dir;
    LogCapture log;
    fs::path File() const { return dir / SettingsStore::FileName; }
};

}  // namespace

TEST_F(SettingsStoreTest, ValuesSurviveReopenIncludingNegativesAndQuotedKeys) {
    // Both ends of the int range, an empty key, non-ASCII text, and keys with quotes. The DROP
    // TABLE key would end the statement if keys were pasted into SQL text; here it has to come
    // back as an ordinary key.
    const std::vector<std::pair<std::string, int>> entries = {
        {"CurLevelIndex", 2},
        {"shopping_coin", -350},
        {"min", INT_MIN},
        {"max", INT_MAX},
        {"it's", 7},
        {"say \"hi\"", 8},
        {"'); DROP TABLE settings; --", 9},
        {"", 10},
        {"金币", 11},
    };
    {
        auto store = SettingsStore::Open(dir.Path());
        for (auto& [k, v] : entries) store->SetInt(k, v);
        // Replaces the -350 from the list before any flush, which is why the check below expects
        // -400 for this one key.
        store->SetInt("shopping_coin", -400);  // the last write wins
        ASSERT_TRUE(store->Flush());
    }
    auto store = SettingsStore::Open(dir.Path());
    for (auto& [k, v] : entries) {
        EXPECT_TRUE(store->HasKey(k)) << k;
        EXPECT_EQ(store->GetInt(k, 0), k == "shopping_coin" ? -400 : v) << k;
    }
    EXPECT_FALSE(store->HasKey("missing"));
    EXPECT_EQ(store->GetInt("missing", 1), 1);
    // Without a second argument the default is 0, so HasKey is needed to tell a missing key from a
    // stored 0.
    EXPECT_EQ(store->GetInt("missing"), 0);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(SettingsStoreTest, WritesAreVisibleAtOnceAndReachTheFileWhenFlushed) {
    auto store = SettingsStore::Open(dir.Path());
    store->SetInt("is_sound_on", 0);
    EXPECT_EQ(store->GetInt("is_sound_on", 1), 0);
    EXPECT_TRUE(store->HasPendingChanges());

    // A second connection reads the file itself.
    EXPECT_FALSE(SettingsStore::Open(dir.Path())->HasKey("is_sound_on"));
    ASSERT_TRUE(store->Flush());
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_EQ(SettingsStore::Open(dir.Path())->GetInt("is_sound_on", 1), 0);

    // Destroying the store (a clean exit) flushes what is left.
    store->SetInt("is_sound_on", 1);
    // No Flush call comes before this; the destructor alone has to carry the 1 to the file, over
    // the 0 flushed earlier.
    store.reset();
    EXPECT_EQ(SettingsStore::Open(dir.Path())->GetInt("is_sound_on", 0), 1);
}

// The child process flushes one value, sets another and dies. The parent then opens the same
// folder and must find only the first.
TEST_F(SettingsStoreTest, FlushedChangesOutliveAProcessThatDiesWithoutCleanup) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Opened after the fork, because an SQLite connection must not be carried from a parent
        // into its child.
        auto store = SettingsStore::Open(dir.Path());
        store->SetInt("flushed", 5);
        // The result travels in the exit status, since a gtest check that fails in the child would
        // not show up in the parent.
        bool ok = store->Flush();
        store->SetInt("unflushed", 6);
        _exit(ok ? 0 : 3);  // no destructors: the connection is never closed
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code means something only if the child ended through an exit, so this check comes
    // before WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // The child never closed its connection, so its commit may still sit in the journal; SQLite
    // recovers it when the file is opened again.
    auto store = SettingsStore::Open(dir.Path());
    EXPECT_EQ(store->GetInt("flushed", 0), 5);
    EXPECT_FALSE(store->HasKey("unflushed"));
}

TEST_F(SettingsStoreTest, DeletedKeysAreGoneAfterReopen) {
    {
        auto store = SettingsStore::Open(dir.Path());
        store->SetInt("a", 1);
        store->SetInt("b", 2);
        ASSERT_TRUE(store->Flush());
        // This key is already in the file, so the next flush has to remove a row. "c" below never
        // got there, and its delete must not make the flush fail.
        store->DeleteKey("a");
        EXPECT_FALSE(store->HasKey("a"));
        EXPECT_EQ(store->GetInt("a", -1), -1);
        store->SetInt("c", 3);
        store->DeleteKey("c");  // set and deleted before any flush
        ASSERT_TRUE(store->Flush());
    }
    auto store = SettingsStore::Open(dir.Path());
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_FALSE(store->HasKey("c"));
    EXPECT_EQ(store->GetInt("b"), 2);
}

TEST_F(SettingsStoreTest, CleanCloseLeavesNoJournalBehind) {
    // An unfinalized statement makes the close fail and leaves the WAL file.
    {
        auto store = SettingsStore::Open(dir.Path());
        store->SetInt("a", 1);
        ASSERT_TRUE(store->Flush());
        // Shows that the journal exists while the store is open, so its absence below comes from
        // the close.
        EXPECT_TRUE(fs::exists(dir / "settings.db-wal"));
        // Left pending on purpose: the destructor has to write the delete first and can only then
        // close the connection.
        store->DeleteKey("a");
    }
    EXPECT_FALSE(fs::exists(dir / "settings.db-wal"));
    EXPECT_FALSE(fs::exists(dir / "settings.db-shm"));
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(SettingsStoreTest, FailedFlushKeepsChangesAndSaysSo) {
    auto store = SettingsStore::Open(dir.Path());
    store->SetInt("a", 1);

    // Another program holds the write lock for longer than the store waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock straight away without changing anything, so the
    // rollback below leaves no trace in the file.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store->Flush());
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_EQ(log.Count(LogLevel::Error, File().string()), 1);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Nothing is set again in between; the change kept from the failed flush is what gets written.
    EXPECT_TRUE(store->Flush());
    EXPECT_EQ(SettingsStore::Open(dir.Path())->GetInt("a"), 1);
}

struct DamagedCase {
    // Also used as the suffix of the test's name, where gtest allows only letters, digits and
    // underscores and needs each one to be unique.
    const char* name;
    std::string sql;   // run on a fresh SQLite file; empty: write `text` instead
    std::string text;  // raw file contents
    // gtest finds this by argument lookup and prints the name where it would otherwise dump the
    // object's bytes.
    friend void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }
};

class DamagedSettingsFile : public SettingsStoreTest,
                            public ::testing::WithParamInterface<DamagedCase> {};

// Lays the damaged file down, remembers its bytes and opens a store on it. The file must move
// aside unchanged with one error naming both paths, and the store that takes its place must save
// normally.
TEST_P(DamagedSettingsFile, IsMovedAsideWithAnErrorAndAFreshStoreStarts) {
    const DamagedCase& c = GetParam();
    if (c.sql.empty()) {
        std::ofstream(File(), std::ios::binary) << c.text;
    } else {
        RawExec(File(), c.sql);
    }
    // Read before Open, which moves the file away and starts a new one under the same name.
    const std::string original = ReadFile(File());

    auto store = SettingsStore::Open(dir.Path());
    const fs::path aside = dir / "settings.db.damaged-1";
    ASSERT_TRUE(fs::exists(aside));
    // Compared inside EXPECT_TRUE so that a failure does not print both files' raw bytes.
    EXPECT_TRUE(ReadFile(aside) == original);  // kept as it was, for inspection
    auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(File().string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(aside.string()), std::string::npos) << errors[0];

    EXPECT_FALSE(store->HasKey("k"));
    store->SetInt("k", 42);
    store.reset();
    EXPECT_EQ(SettingsStore::Open(dir.Path())->GetInt("k"), 42);
    // Still one error after the reopen, so the new file was accepted as sound.
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

// The first two are not SQLite files at all, and "hello" is even shorter than SQLite's 100-byte
// header. The other three are valid databases whose tables differ from the expected layout.
INSTANTIATE_TEST_SUITE_P(
    SettingsStore, DamagedSettingsFile,
    ::testing::Values(
        DamagedCase{"NotADatabase", "", std::string(2000, 'x') + "not a database\n"},
        DamagedCase{"ShortGarbage", "", "hello"},
        DamagedCase{"WrongColumns", "CREATE TABLE settings(key TEXT, value TEXT);", ""},
        DamagedCase{"ExtraColumn",
                    "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL, x);", ""},
        DamagedCase{"ForeignTable", std::string(Schema) + "CREATE TABLE scores(x INTEGER);", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, CorruptPagesAreCaughtAndEachDamagedFileKeepsItsOwnName) {
    {
        auto store = SettingsStore::Open(dir.Path());
        // Enough rows to spread over several pages. Leaving the block closes the store, which
        // moves the journal into the main file; only then is there something behind the header to
        // damage.
        for (int i = 0; i < 500; ++i) store->SetInt("key number " + std::to_string(i), i);
    }
    {
        // Keep the header, scribble over the pages behind it.
        std::fstream f(File(), std::ios::binary | std::ios::in | std::ios::out);
        // With SQLite's default pages of 4096 bytes this is 100 bytes into the second page. The
        // 4000 bytes written from 4196 reach to 8195, the rest of that page and the first 4 bytes
        // of the next.
        f.seekp(4096 + 100);
        std::string junk(4000, '\x5a');
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    SettingsStore::Open(dir.Path());
    EXPECT_TRUE(fs::exists(dir / "settings.db.damaged-1"));

    // The Open above left a fresh database here. It is replaced by plain garbage, so a second
    // damaged file has to find a name while damaged-1 is taken.
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << std::string(600, '?');
    SettingsStore::Open(dir.Path());
    EXPECT_TRUE(fs::exists(dir / "settings.db.damaged-2"));
    EXPECT_TRUE(ReadFile(dir / "settings.db.damaged-2") == std::string(600, '?'));
    EXPECT_EQ(log.Count(LogLevel::Error, "damaged"), 2);
}

TEST_F(SettingsStoreTest, UnusableFolderIsAnErrorNotADamagedFile) {
    fs::create_directory(File());  // a folder where the file should be
    // Open passes the failure on as an exception; OpenOrInMemory is the call that falls back to
    // memory.
    EXPECT_THROW(SettingsStore::Open(dir.Path()), SettingsError);
    EXPECT_FALSE(fs::exists(dir / "settings.db.damaged-1"));
}

TEST_F(SettingsStoreTest, MainStoreIsSetExplicitlyAndUnsetWhenDestroyed) {
    // The main store is shared by the process, so the test clears it first and does not depend on
    // what ran before.
    SettingsStore::SetMain(nullptr);
    EXPECT_FALSE(SettingsStore::HasMain());
    EXPECT_THROW(SettingsStore::Main(), std::logic_error);
    auto store = SettingsStore::Open(dir.Path());
    SettingsStore::SetMain(store.get());
    SettingsStore::Main().SetInt("x", 3);
    EXPECT_EQ(store->GetInt("x"), 3);
    // Destroying the store must also unset it, or Main() would hand out a dangling reference.
    store.reset();
    EXPECT_FALSE(SettingsStore::HasMain());
}

namespace {

// Sets or clears the variables ResolveDataDir reads, and restores them afterwards.
class EnvScope {
public:
    // Only variables that are set get saved. The value is copied, because the pointer from getenv
    // may go stale once setenv or unsetenv runs.
    EnvScope() {
        for (const char* n : Names)
            if (const char* v = std::getenv(n)) _saved.emplace_back(n, std::string(v));
    }
    // Clears all names first and then puts the saved ones back, so a variable that was unset at
    // the start ends up unset again.
    ~EnvScope() {
        for (const char* n : Names) unsetenv(n);
        for (auto& [n, v] : _saved) setenv(n, v.c_str(), 1);
    }
    // An empty string sets the variable to empty, while nullopt removes it; the cases below need
    // both.
    static void Set(const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    }
    // A variable passed to Set has to be listed here, or it would not be restored.
    static constexpr const char* Names[] = {"TARVO_DATA_DIR", "XDG_DATA_HOME", "HOME"};

private:
    std::vector<std::pair<const char*, std::string>> _saved;
};

}  // namespace

TEST(DataDir, FollowsCommandLineThenEnvironmentAndCreatesTheFolder) {
    TempDir tmp;
    const std::string t = tmp.Path().string();
    struct Case {
        // In order of precedence: the first usable one decides the folder.
        std::optional<std::string> cli, tarvo, xdg, home;
        std::string expected;
    };
    // An empty value counts as not given: with cli "" the result is the env folder. The first two
    // are used as they stand, while XDG_DATA_HOME gets /tarvo added and HOME gets
    // /.local/share/tarvo. "relative/xdg" is passed over because it is not an absolute path, so
    // HOME decides.
    const Case cases[] = {
        {t + "/cli", t + "/env", t + "/xdg", t + "/home", t + "/cli"},
        {std::nullopt, t + "/env", t + "/xdg", t + "/home", t + "/env"},
        {"", t + "/env", t + "/xdg", t + "/home", t + "/env"},
        {std::nullopt, std::nullopt, t + "/xdg", t + "/home", t + "/xdg/tarvo"},
        {std::nullopt, "", t + "/xdg", t + "/home", t + "/xdg/tarvo"},
        {std::nullopt, std::nullopt, std::nullopt, t + "/home", t + "/home/.local/share/tarvo"},
        {std::nullopt, std::nullopt, "", t + "/home", t + "/home/.local/share/tarvo"},
        {std::nullopt, std::nullopt, "relative/xdg", t + "/home", t + "/home/.local/share/tarvo"},
    };
    EnvScope env;
    for (const Case& c : cases) {
        EnvScope::Set("TARVO_DATA_DIR", c.tarvo);
        EnvScope::Set("XDG_DATA_HOME", c.xdg);
        EnvScope::Set("HOME", c.home);
        fs::path got = ResolveDataDir(c.cli);
        EXPECT_EQ(got, fs::path(c.expected)) << c.expected;
        // Missing parents are created too, as for .local/share under home. Several rows expect the
        // same folder, so one that already exists must be accepted.
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.expected;
    }

    EnvScope::Set("TARVO_DATA_DIR", std::nullopt);
    EnvScope::Set("XDG_DATA_HOME", std::nullopt);
    EnvScope::Set("HOME", std::nullopt);
    // With no command line value and all three variables gone there is nothing to build a path
    // from.
    EXPECT_THROW(ResolveDataDir(std::nullopt), SettingsError);

    std::ofstream(tmp / "file") << "x";
    EXPECT_THROW(ResolveDataDir(t + "/file"), SettingsError);
}
