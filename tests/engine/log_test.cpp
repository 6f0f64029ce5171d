/*
 * Sends one message at each of three levels while a log file and a LogCapture are both open, then
 * looks for the text in each.
 */
#include "engine/log/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TEST(LogTest, FileAndCaptureKeepChineseTextAndLevels) {
    // The process id in the name keeps test processes running side by side out of each other's
    // file.
    auto path =
        std::filesystem::temp_directory_path() / ("tarvo-log-" + std::to_string(getpid()) + ".log");
    ASSERT_TRUE(Log::OpenFile(path.string()));
    LogCapture capture;
    Log::Info("第   0   关开始！！！");
    Log::Warning("no idle shop");
    Log::Error("订单超时！！！");
    Log::CloseFile();
    EXPECT_EQ(capture.Count(LogLevel::Info, "第   0   关开始！！！"), 1);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "no idle shop"), 1);
    EXPECT_EQ(capture.Count(LogLevel::Error, "订单超时！！！"), 1);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("第   0   关开始！！！"), std::string::npos);
    EXPECT_NE(text.str().find("订单超时！！！"), std::string::npos);
    std::filesystem::remove(path);
}

}  // namespace
