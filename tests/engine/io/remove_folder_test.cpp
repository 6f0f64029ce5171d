// Confined deletes: whatever path a caller makes, nothing outside the data
// directory is touched, and inside it links are never followed.
#include "engine/io/remove_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Makes the missing parent folders first, because an output stream does not create them and would
// fail to open.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Gives empty text for a file that cannot be opened, so comparing the result with known text also
// shows that the file still exists.
std::string Read(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Members are built in the order they are declared, so top has to stay first: data and outside are
// made from it. The constructor then fills both folders and names data as the delete root.
struct RemoveFolderTest : ::testing::Test {
    TempDir top;
    fs::path data = top / "data";      // stands for the data directory
    fs::path outside = top / "other";  // a player's other files
    RemoveFolderTest() {
        Write(data / "settings.db", "s");
        Write(data / "replay" / "settings.db", "r");
        Write(outside / "keep.txt", "keep");
        SetDeleteRoot(data);
    }
};

TEST_F(RemoveFolderTest, RefusesEveryPathThatIsNotPlainlyInsideTheDataDirectory) {
    fs::create_directory_symlink(outside, data / "to_other");
    fs::create_directory_symlink(data / "replay", data / "alias");
    struct Case {
        const char* what;
        std::function<void()> setUp;
        fs::path folder;
        const char* expected;  // in the message
    };
    const std::vector<Case> cases = {
        {"an empty path", {}, fs::path(), "the path is empty"},
        {"no data directory in use", [] { SetDeleteRoot({}); }, data / "replay",
         "no data directory in use"},
        {"the data directory itself", {}, data, "not inside the data directory"},
        {"the data directory with a trailing slash",
         {},
         data.string() + "/",
         "not inside the data directory"},
        {"a folder beside it", {}, outside, "not inside the data directory"},
        {"a way out with ..", {}, data / "replay" / ".." / ".." / "other", "\"..\""},
        {"a relative name", {}, fs::path("other"), "not inside the data directory"},
        {"a link inside that leads out", {}, data / "to_other", "not inside the data directory"},
        {"a link inside that stays inside", {}, data / "alias", "symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case's setUp may have cleared the root, so it is set again here. This has to
        // come before setUp, or it would undo what setUp does.
        SetDeleteRoot(data);
        if (c.setUp) c.setUp();
        for (FolderItself itself : {FolderItself::Remove, FolderItself::Keep}) {
            // Passing needs a filesystem_error whose message contains the expected text. If
            // nothing is thrown, ADD_FAILURE records that without leaving the loop, so the files
            // are still checked below.
            try {
                RemoveFolder(c.folder, itself);
                ADD_FAILURE() << "not refused";
            } catch (const fs::filesystem_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            }
            EXPECT_EQ(Read(outside / "keep.txt"), "keep");
            EXPECT_EQ(Read(data / "settings.db"), "s");
            EXPECT_EQ(Read(data / "replay" / "settings.db"), "r");
        }
    }
}

TEST_F(RemoveFolderTest, RemovesOrEmptiesAFolderInsideLeavingWhatLinksPointTo) {
    Write(data / "attract" / "a" / "b" / "deep.txt", "d");
    // The link sits two levels down, so the delete meets it while working through the tree, not as
    // the folder it was asked for. Reading keep.txt at the end shows that its target was left
    // alone.
    fs::create_directory_symlink(outside, data / "attract" / "a" / "out");
    RemoveFolder(data / "replay", FolderItself::Keep);
    EXPECT_TRUE(fs::is_directory(data / "replay"));
    EXPECT_TRUE(fs::is_empty(data / "replay"));
    RemoveFolder(data / "attract");
    EXPECT_FALSE(fs::exists(data / "attract"));
    RemoveFolder(data / "attract");  // gone already: nothing to do
    // With the folder gone, the default mode has nothing to do, but Keep throws. A plain file is
    // refused as well, and its text is read back below.
    EXPECT_THROW(RemoveFolder(data / "attract", FolderItself::Keep), fs::filesystem_error);
    EXPECT_THROW(RemoveFolder(data / "settings.db"), fs::filesystem_error);
    EXPECT_EQ(Read(data / "settings.db"), "s");
    EXPECT_EQ(Read(outside / "keep.txt"), "keep");
}

// A data directory reached through a link (a synced folder, say) works, named
// either way.
TEST_F(RemoveFolderTest, ADataDirectoryBehindALinkWorksNamedEitherWay) {
    fs::create_directory_symlink(data, top / "linked");
    SetDeleteRoot(top / "linked");
    Write(data / "one" / "x.txt", "x");
    Write(data / "two" / "y.txt", "y");
    RemoveFolder(top / "linked" / "one");
    // The root was set through the link while this path goes round it, so comparing the two as
    // plain text would refuse it.
    RemoveFolder(data / "two");
    EXPECT_FALSE(fs::exists(data / "one"));
    EXPECT_FALSE(fs::exists(data / "two"));
    EXPECT_EQ(Read(data / "settings.db"), "s");
}

}  // namespace
