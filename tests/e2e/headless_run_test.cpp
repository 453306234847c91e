#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs planetview from the build tree with the given arguments; returns its exit code.
int RunViewer(const std::string& args) {
    const std::string command = std::string(PLANET_BINARY_DIR) + "/planetview " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("planetview-e2e-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(HeadlessRun, RunsTheFramesAndExitsZero) {
    ASSERT_EQ(RunViewer("--headless --frames 20 --fixed-dt 0.033 --data-dir " + dir.string()), 0);
    EXPECT_NE(ReadFile(dir / "planetview.log").find("stopped after 20 frames, exit code 0"),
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
    EXPECT_NE(ReadFile(dir / "planetview.log").find("bad.json"), std::string::npos);
}

}  // namespace
