/*
 * Checks that saving a file replaces it as a whole and that a damaged file can be renamed out of
 * the way without losing an older one. Each test works on real files, links or pipes in its own
 * temporary folder and then looks at what is on disk, not just at the returned result. Refusals
 * must leave the target as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/io/atomic_write.h"
#include "engine/io/move_aside.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {
// A file that cannot be opened gives an empty string, so comparing with non-empty text also fails
// when the file is missing.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TEST(AtomicWrite, ReplacesContentAndLeavesNoTemporary) {
    TempDir dir;
    // The folder "sub" does not exist yet, so the first write has to create it.
    fs::path file = dir / "sub" / "a.txt";
    ASSERT_TRUE(AtomicWrite::WriteFile(file, "one"));
    ASSERT_TRUE(AtomicWrite::WriteFile(file, "two"));
    EXPECT_EQ(Slurp(file), "two");
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST(AtomicWrite, WritesThroughLinksAndKeepsThemLinks) {
    TempDir dir;
    fs::create_directories(dir / "synced");
    fs::path real = dir / "synced" / "town.tvt";
    fs::path link = dir / "town.tvt";
    fs::create_symlink(real, link);  // dangling until the first save
    ASSERT_TRUE(AtomicWrite::WriteFile(link, "first"));
    ASSERT_TRUE(AtomicWrite::WriteFile(link, "second"));
    // Renaming a temporary over the link itself would turn it into a regular file and leave the
    // synced copy behind.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Slurp(real), "second");
    EXPECT_FALSE(fs::exists(dir / "town.tvt.tmp"));
}

TEST(AtomicWrite, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    fs::path fifo = dir / "pipe";
    // Opening a pipe for writing normally waits for a reader, so the check has to come before any
    // open or the save would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    EXPECT_FALSE(AtomicWrite::WriteFile(fifo, "x", &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(fs::is_regular_file(fifo));
    EXPECT_FALSE(AtomicWrite::WriteFile(dir.Path(), "x", &error));
}

TEST(AtomicWrite, FailureNamesThePathAndLeavesTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    fs::path file = dir / "keep.txt";
    ASSERT_TRUE(AtomicWrite::WriteFile(file, "old"));
    // Takes write permission from the folder, not the file: no temporary can be created in it or
    // renamed over the old file.
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(AtomicWrite::WriteFile(file, "new", &error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    // Write permission comes back so that the folder's contents can be deleted again.
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_EQ(Slurp(file), "old");
}

TEST(MoveAside, TakesTheFirstFreeNumberWithCompanions) {
    TempDir dir;
    fs::path db = dir / "settings.db";
    std::ofstream(db) << "a";
    std::ofstream(db.string() + ".damaged-1") << "older";
    std::ofstream(db.string() + "-wal") << "w";
    // The "-journal" companion does not exist, and that must not make the move fail.
    auto aside = MoveAside(db, nullptr, {"-wal", "-journal"});
    ASSERT_TRUE(aside);
    EXPECT_EQ(aside->filename(), "settings.db.damaged-2");
    EXPECT_EQ(Slurp(*aside), "a");
    // The companion takes the database's number, 2, although 1 was free for it, so the files still
    // pair up.
    EXPECT_TRUE(fs::exists(db.string() + "-wal.damaged-2"));
    EXPECT_FALSE(fs::exists(db));
}

TEST(MoveAside, LeavesEverythingButRegularFilesInPlace) {
    TempDir dir;
    fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::path link = dir / "link";
    std::ofstream(dir / "real") << "r";
    fs::create_symlink(dir / "real", link);
    std::string error;
    // The link is refused even though it leads to a regular file, unlike in WriteFile, which
    // writes through links.
    for (const fs::path& p : {fifo, link, dir / "missing", dir.Path()}) {
        EXPECT_FALSE(MoveAside(p, &error)) << p;
        EXPECT_NE(error.find(p.string()), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(dir / "link.damaged-1"));
}
