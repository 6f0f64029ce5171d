/*
 * Tests the file helpers in Util: synchronous and asynchronous writes, reading text by byte order
 * mark, MD5 of a file and emptying a folder. Each test works on real files in its own temporary
 * folder, prepares or inspects them with Read and Write, and looks at captured log lines where
 * failures are logged instead of thrown. The asynchronous tests depend on frames: the write
 * happens without them, but its callback runs only inside Engine::Frame, so they pump frames until
 * a condition holds. The folder tests also need the delete root to be set before DeleteFolder is
 * called.
 */
#include "core/util/util_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/util/util_text.h"
#include "engine/app/engine.h"
#include "engine/io/remove_folder.h"
#include "engine/log/log.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, with no error, which lets a test poll for
// a file that does not exist yet.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed at the end of its statement and the bytes
// are there for the next call.
void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Runs frames until `done` holds; the worker needs real time, so each frame
// also yields a little. Gives up after a few seconds.
template <class Pred>
bool RunFramesUntil(Engine& engine, Pred done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine.Frame(1 / 60.0f);
    }
    return true;
}

// gtest builds a new fixture for each test, so the delete root is set again every time and a test
// that moves it does not affect the next one.
struct UtilFile : ::testing::Test {
    TempDir dir;
    LogCapture log;
    UtilFile() { SetDeleteRoot(dir.Path()); }  // the test's folder stands for the data directory
    std::string P(const std::string& rel) const { return (dir / rel).string(); }
};

}  // namespace

TEST_F(UtilFile, WriteToFileAppendsALineCreatingFolders) {
    const std::string file = P("logs/day/notes.txt");
    Util::WriteToFile(file, "first");
    Util::WriteToFile(file, "第二");
    Util::WriteToFile(file, "");
    // Each call adds its own line end, so the empty text still adds a bare newline and the file
    // ends with two.
    EXPECT_EQ(Read(file), "first\n第二\n\n");
}

TEST_F(UtilFile, WriteToFileCoverReplacesTheContents) {
    const std::string file = P("a/b/state.json");
    Util::WriteToFileCover(file, "a much longer first version");
    // The second text is shorter on purpose: without truncation the tail of the first would remain
    // after "v2".
    Util::WriteToFileCover(file, "v2");
    EXPECT_EQ(Read(file), "v2");
    Util::WriteToFileCover(file, "");
    EXPECT_EQ(Read(file), "");
}

TEST_F(UtilFile, WritesThatCannotHappenThrowNamingTheFile) {
    Write(dir / "blocker", "x");  // a file where a folder is needed
    const std::string file = P("blocker/inner.txt");
    // Both functions must keep the same signature, or the list has no single element type and this
    // does not compile.
    for (auto write : {&Util::WriteToFile, &Util::WriteToFileCover}) {
        try {
            write(file, "data");
            // ADD_FAILURE does not return, so the second function is still tried when the first
            // fails to throw.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("blocker"), std::string::npos) << e.what();
        }
    }
}

TEST_F(UtilFile, WriteToFileAsyncOverwritesThenCallsBackOnTheMainThreadFromAFrame) {
    Engine engine;
    const std::string file = P("save/slot.txt");
    Write(file, "an older and longer content");
    std::vector<std::string> calls;
    std::thread::id callbackThread;
    std::string contentSeenByCallback;

    // Both writes are queued before any frame runs, so the order in calls shows that callbacks
    // keep the order of the requests.
    Util::WriteToFileAsync(file, "first", [&] { calls.push_back("first"); });
    Util::WriteToFileAsync(file, "second version", [&] {
        calls.push_back("second");
        callbackThread = std::this_thread::get_id();
        contentSeenByCallback = Read(file);
    });
    ASSERT_TRUE(RunFramesUntil(engine, [&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // This thread calls Frame, so it is the main thread the callback has to run on.
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_EQ(contentSeenByCallback, "second version");  // closed before the callback
    EXPECT_EQ(Read(file), "second version");
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(UtilFile, WriteToFileAsyncCallbackWaitsForAFrame) {
    // Without frames the callback never runs, however long the write is done.
    bool called = false;
    const std::string file = P("quiet.txt");
    Util::WriteToFileAsync(file, "abc", [&] { called = true; });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // No frame runs here, so the only sign of a finished write is the file's content.
    while (Read(file) != "abc" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A callback wrongly started straight from the worker gets this time to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(called);
    // The engine is created only now, so a callback queued before it existed must still be
    // delivered by its frames.
    Engine engine;
    ASSERT_TRUE(RunFramesUntil(engine, [&] { return called; }));
}

TEST_F(UtilFile, WriteToFileAsyncFailuresAreLoggedAndSkipTheCallback) {
    Engine engine;
    bool called = false;
    Write(dir / "blocker", "x");
    Util::WriteToFileAsync(P("blocker/inner.txt"), "data", [&] { called = true; });
    // Checked without running a frame: a file that cannot be opened is logged before the call
    // returns.
    EXPECT_EQ(log.Count(LogLevel::Error, "blocker"), 1);

    // A device that accepts the open but fails the write.
    if (fs::exists("/dev/full")) {
        Util::WriteToFileAsync("/dev/full", std::string(100000, 'x'), [&] { called = true; });
        ASSERT_TRUE(
            RunFramesUntil(engine, [&] { return log.Count(LogLevel::Error, "/dev/full") == 1; }));
    }
    // A few more frames give a callback that was queued by mistake the chance to run.
    engine.RunFrames(3);
    EXPECT_FALSE(called);
}

TEST_F(UtilFile, GetFileTextHonoursByteOrderMarks) {
    using namespace std::string_literals;
    // Each row is the file's bytes and the expected UTF-8. The s suffix keeps the embedded zero
    // bytes, and literals are split so that a hex escape does not swallow a following letter such
    // as A. The UTF-32 little endian mark begins with the UTF-16 one, so the longer mark has to be
    // recognised first. The surrogate pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 =
    // 0x1F600, four bytes in UTF-8.
    const std::pair<std::string, std::string> rows[] = {
        {"plain ascii", "plain ascii"},
        {"\xEF\xBB\xBF"
         "中文",
         "中文"},
        {"\xFF\xFE"
         "A\0-N"s,
         "A中"},  // UTF-16 little endian
        {"\xFE\xFF"
         "\0A\x4E\x2D"s,
         "A中"},  // UTF-16 big endian
        {"\xFF\xFE"
         "\x3D\xD8\x00\xDE"s,
         "\xF0\x9F\x98\x80"},  // a surrogate pair
        {"\xFF\xFE\0\0"
         "A\0\0\0\x00\xF6\x01\x00"s,
         "A\xF0\x9F\x98\x80"},  // UTF-32 little endian
        {"\0\0\xFE\xFF"
         "\0\0\0A"s,
         "A"},  // UTF-32 big endian
        {"\xFF\xFE"
         "\x00\xD8"
         "A\0"s,
         "\xEF\xBF\xBD"
         "A"},  // a lone surrogate
    };
    int i = 0;
    for (auto& [bytes, text] : rows) {
        fs::path p = dir / ("t" + std::to_string(i++));
        Write(p, bytes);
        // The counter has already moved on, so a failure in the first row, file t0, prints 1.
        EXPECT_EQ(Util::GetFileText(p.string()), text) << i;
    }
    try {
        Util::GetFileText(P("missing.txt"));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(P("missing.txt")), std::string::npos) << e.what();
    }
}

TEST_F(UtilFile, Md5FileHashesTheBytesAndReportsFailures) {
    Write(dir / "abc.bin", "abc");
    EXPECT_EQ(Util::md5file(P("abc.bin")), "900150983cd24fb0d6963f7d28e17f72");
    std::string big;
    // The letters repeat every 26 bytes, which fits no power-of-two chunk size, so a skipped or
    // repeated chunk would change the hash.
    for (int i = 0; i < 200000; ++i) big += char('a' + i % 26);
    Write(dir / "big.bin", big);  // several read chunks
    EXPECT_EQ(Util::md5file(P("big.bin")), Util::md5(big));

    // Two kinds of failure: the missing file fails to open, while on Linux a folder can be opened
    // but not read.
    for (const std::string& bad : {P("missing.bin"), dir.Path().string()}) {
        try {
            Util::md5file(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const std::runtime_error& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind("md5file() fail, error:", 0), 0u) << msg;
            EXPECT_NE(msg.find(bad), std::string::npos) << msg;
        }
    }
}

TEST_F(UtilFile, DeleteFolderEmptiesItWithoutTouchingAnythingOutside) {
    const fs::path target = dir / "cache";
    const fs::path outside = dir / "outside";
    Write(outside / "keep.txt", "keep");
    Write(outside / "tree" / "deep.txt", "deep");

    Write(target / "top.txt", "1");
    Write(target / "readonly.txt", "2");
    chmod((target / "readonly.txt").c_str(), 0444);
    Write(target / "a" / "b" / "c" / "nested.txt", "3");
    Write(target / "locked" / "inner.txt", "4");
    // Set after inner.txt is written, because removing an entry needs write permission on its
    // folder; DeleteFolder has to cope with that for an ordinary user.
    chmod((target / "locked").c_str(), 0555);  // a read-only folder
    fs::create_symlink(outside / "keep.txt", target / "link_to_file");
    fs::create_directory_symlink(outside / "tree", target / "link_to_folder");
    fs::create_directory_symlink(outside, target / "a" / "link_up");
    // The target does not exist, so a check that follows links would miss this entry and leave the
    // folder not empty.
    fs::create_symlink(dir / "nowhere", target / "dangling");

    Util::DeleteFolder(target.string());

    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(fs::is_empty(target));
    EXPECT_EQ(Read(outside / "keep.txt"), "keep");
    EXPECT_EQ(Read(outside / "tree" / "deep.txt"), "deep");
    Util::DeleteFolder(target.string());  // an empty folder is fine
}

TEST_F(UtilFile, DeleteFolderRefusesLinksFilesAndMissingFolders) {
    Write(dir / "real" / "data.txt", "data");
    fs::create_directory_symlink(dir / "real", dir / "alias");
    EXPECT_THROW(Util::DeleteFolder(P("alias")), fs::filesystem_error);
    EXPECT_EQ(Read(dir / "real" / "data.txt"), "data");
    EXPECT_THROW(Util::DeleteFolder(P("real/data.txt")), fs::filesystem_error);
    EXPECT_THROW(Util::DeleteFolder(P("missing")), fs::filesystem_error);
    // This block checks only the message; the EXPECT_THROW on the same path above already proves
    // that something is thrown.
    try {
        Util::DeleteFolder(P("alias"));
    } catch (const fs::filesystem_error& e) {
        EXPECT_NE(std::string(e.what()).find(P("alias")), std::string::npos) << e.what();
    }
}

// Two writes in quick succession: the file ends with the last one whole, never
// the short content followed by the old tail, and no temporary file is left.
TEST_F(UtilFile, WriteToFileAsyncLastWriteWinsWhole) {
    Engine engine;
    const std::string file = P("save/slot.txt");
    const std::string longer(5000, 'L');
    for (int round = 0; round < 50; ++round) {
        int done = 0;
        Util::WriteToFileAsync(file, longer, [&] { ++done; });
        Util::WriteToFileAsync(file, "short " + std::to_string(round), [&] { ++done; });
        // Both callbacks hold a reference to this round's counter, so the round must not end
        // before both have run.
        ASSERT_TRUE(RunFramesUntil(engine, [&] { return done == 2; }));
        ASSERT_EQ(Read(file), "short " + std::to_string(round)) << "round " << round;
    }
    int entries = 0;
    // Adds one for each regular file, so a leftover temporary file would make the count 2.
    for (auto& e : fs::directory_iterator(dir / "save")) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

// A folder deeper than any stack: 20,000 levels, made and cleared one
// descriptor at a time (the path is far longer than the system's path limit).
TEST_F(UtilFile, DeleteFolderClearsAnyDepthWithoutRecursion) {
    // In memory where the system has such a folder: a disk makes 40,000 folder
    // changes slow for no gain in what the test shows.
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : dir.Path();
    // mkdtemp replaces the X characters in place, so from here on pattern holds the real folder
    // name.
    std::string pattern = (base / "tarvo-deep-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    SetDeleteRoot(pattern);  // deletes stay inside the folder made here
    const fs::path deep = fs::path(pattern) / "top";
    ASSERT_TRUE(fs::create_directory(deep));
    int at = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    // Every level is made relative to the open descriptor of its parent, as the full path would
    // pass 40,000 characters. The child is opened before the parent is closed, so at most two
    // levels are open at once.
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(mkdirat(at, "d", 0700), 0) << i;
        int next = openat(at, "d", O_RDONLY | O_DIRECTORY);
        ASSERT_GE(next, 0);
        close(at);
        at = next;
        // Puts a file in four of the levels, at i = 0, 5000, 10000 and 15000, so that files as
        // well as folders must be cleared on the way.
        if (i % 5000 == 0) close(openat(at, "file", O_CREAT | O_WRONLY, 0600));
    }
    close(at);
    Util::DeleteFolder(deep.string());
    EXPECT_TRUE(fs::is_empty(deep));
    // DeleteFolder keeps the folder itself, and this one may lie outside the fixture's folder, so
    // both are removed by hand, inner one first.
    fs::remove(deep);
    fs::remove(pattern);
}

// A link anywhere on the path, not only its last part, is refused before
// anything is deleted.
TEST_F(UtilFile, DeleteFolderFollowsNoLinkAnywhereOnItsPath) {
    Write(dir / "real" / "target" / "keep.txt", "k");
    fs::create_directory_symlink(dir / "real", dir / "alias");
    try {
        Util::DeleteFolder(P("alias/target"));
        ADD_FAILURE() << "a link on the path was followed";
    } catch (const fs::filesystem_error& e) {
        EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << e.what();
        // The error carries the link itself, not the longer path that was passed in.
        EXPECT_EQ(e.path1(), dir / "alias");
    }
    EXPECT_EQ(Read(dir / "real" / "target" / "keep.txt"), "k");
    Util::DeleteFolder(P("real/target"));  // the real path is fine
    EXPECT_FALSE(fs::exists(dir / "real" / "target" / "keep.txt"));
}
