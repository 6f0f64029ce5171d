// The data folder is found from the environment, beside the executable in the build tree, or
// in the share folder of wherever an install tree was moved to.
#include "engine/io/data_path.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

void MakeData(const fs::path& dir) {
    fs::create_directories(dir);
    std::ofstream(dir / DataPath::Marker) << "{}";
}

TEST(DataPath, FoundFromTheEnvironmentTheBuildTreeOrTheMovedPrefix) {
    TempDir t;
    MakeData(t / "env");
    MakeData(t / "build/data");
    MakeData(t / "moved/prefix/share/tarvo");
    fs::create_directories(t / "moved/prefix/bin");
    fs::create_directories(t / "bare/bin");
    std::string env = (t / "env").string();
    struct Case {
        const char* environment;
        fs::path executableDir;
        fs::path expected;
    } cases[] = {
        {env.c_str(), t / "build", t / "env"},     // the environment wins
        {nullptr, t / "build", t / "build/data"},  // beside the build tree's executable
        {"", t / "build", t / "build/data"},       // an empty variable is unset
        {nullptr, t / "moved/prefix/bin", t / "moved/prefix/share/tarvo"},  // installed
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(DataPath::Locate(c.environment, c.executableDir, &why), c.expected)
            << c.executableDir << ": " << why;
    }
}

TEST(DataPath, NoDataNamesEveryPlaceLookedIn) {
    TempDir t;
    fs::create_directories(t / "bare/bin");
    std::string why;
    EXPECT_TRUE(DataPath::Locate(nullptr, t / "bare/bin", &why).empty());
    EXPECT_NE(why.find((t / "bare/bin/data").string()), std::string::npos) << why;
    EXPECT_NE(why.find((t / "bare/share/tarvo").string()), std::string::npos) << why;
    EXPECT_NE(why.find("TARVO_DATA_PATH"), std::string::npos) << why;
    // A variable that names a folder without the data is an error, not a hint to look on.
    std::string bare = (t / "bare").string();
    EXPECT_TRUE(DataPath::Locate(bare.c_str(), t / "bare/bin", &why).empty());
    EXPECT_EQ(why, "TARVO_DATA_PATH is " + bare + ", which holds no delivery.json");
}

}  // namespace
