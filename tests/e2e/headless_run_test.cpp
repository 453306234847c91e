#include "e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using planet::e2e_testing::FreshTestDir;
using planet::e2e_testing::ReadText;
using planet::e2e_testing::RunViewer;

class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override { dir = FreshTestDir("planetview-e2e"); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(HeadlessRun, RunsTheFramesAndExitsZero) {
    ASSERT_EQ(RunViewer("--headless --frames 20 --fixed-dt 0.033 --data-dir " + dir.string()), 0);
    EXPECT_NE(ReadText(dir / "planetview.log").find("stopped after 20 frames, exit code 0"),
              std::string::npos);
}

TEST_F(HeadlessRun, ScriptedInputIsAccepted) {
    std::ofstream(dir / "in.json")
        << R"({"events": [{"frame": 2, "tap": [100, 100]}, {"frame": 3, "key": "Escape"}]})";
    EXPECT_EQ(RunViewer("--headless --frames 5 --fixed-dt 0.033 --data-dir " + dir.string() + " --input " +
                        (dir / "in.json").string()),
              0);
}

TEST_F(HeadlessRun, BadArgumentsAndInputExitTwo) {
    EXPECT_EQ(RunViewer("--headless --frames nope"), 2);
    std::ofstream(dir / "bad.json") << R"({"events": [{"frame": -1, "tap": [1, 1]}]})";
    EXPECT_EQ(RunViewer("--headless --frames 5 --data-dir " + dir.string() + " --input " +
                        (dir / "bad.json").string()),
              2);
    EXPECT_NE(ReadText(dir / "planetview.log").find("bad.json"), std::string::npos);
}

}  // namespace
