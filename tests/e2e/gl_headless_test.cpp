#include "platform/io/png_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs planetview from the build tree, with `environment` put before the command; returns its exit code.
int RunViewer(const std::string& args, const std::string& environment = "") {
    const std::string command =
        environment + " " + std::string(PLANET_BINARY_DIR) + "/planetview " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class GlHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("planetview-gl-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        common = "--headless --fixed-dt 0.033 --data-dir " + dir.string();
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string common;
};

TEST_F(GlHeadless, ScreenshotHasTheRequestedSize) {
    const fs::path shot = dir / "shot.png";
    const int code = RunViewer(
        common + " --frames 2 --size 320x200 --time 2024-03-20T12:00:00Z --screenshot " + shot.string());
    if (code == 1 && ReadFile(dir / "planetview.log").find("no headless GL context") != std::string::npos) {
        GTEST_SKIP() << "EGL cannot initialise here";
    }
    ASSERT_EQ(code, 0);
    const platform::PngImage image = platform::ReadPng(shot.string());
    EXPECT_EQ(image.Width, 320);
    EXPECT_EQ(image.Height, 200);
    EXPECT_NE(ReadFile(dir / "planetview.log").find("screenshot " + shot.string()), std::string::npos);
}

TEST_F(GlHeadless, WithoutAGlDriverTheRunEndsWithOneAndSaysWhy) {
    EXPECT_EQ(RunViewer(common + " --frames 2", "LIBGL_DRIVERS_PATH=/nonexistent GALLIUM_DRIVER=none"), 1);
    EXPECT_NE(ReadFile(dir / "planetview.log").find("no headless GL context"), std::string::npos);
}

TEST_F(GlHeadless, UnwritableScreenshotFailsTheRun) {
    const int code =
        RunViewer(common + " --frames 1 --screenshot " + (dir / "missing" / "shot.png").string());
    if (code == 1 && ReadFile(dir / "planetview.log").find("no headless GL context") != std::string::npos) {
        GTEST_SKIP() << "EGL cannot initialise here";
    }
    EXPECT_EQ(code, 1);
    EXPECT_NE(ReadFile(dir / "planetview.log").find("screenshot not written"), std::string::npos);
}

TEST_F(GlHeadless, MalformedTimeIsAnOptionError) {
    EXPECT_EQ(RunViewer(common + " --frames 1 --time yesterday"), 2);
    EXPECT_NE(ReadFile(dir / "planetview.log").find("--time"), std::string::npos);
}

}  // namespace
