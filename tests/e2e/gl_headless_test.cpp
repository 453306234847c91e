/*
 * Runs the planetview program headless through the shell and judges it by its exit code, the log
 * in its data folder and the screenshot it leaves. The fixture gives each test its own data folder
 * and the options they share. Exit code 1 stands for a run that failed, 2 for a rejected option.
 */
#include "e2e/e2e_support.h"
#include "platform/io/png_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using planet::e2e_testing::ReadText;
using planet::e2e_testing::RunViewer;

class GlHeadless : public ::testing::Test {
protected:
    test_support::TempFolder folder{"planetview-gl"};
    const fs::path& dir = folder.Path();
    std::string common = "--headless --fixed-dt 0.033 --data-dir " + dir.string();
};

TEST_F(GlHeadless, ScreenshotHasTheRequestedSize) {
    const fs::path shot = dir / "shot.png";
    const int code = RunViewer(
        common + " --frames 2 --size 320x200 --time 2024-03-20T12:00:00Z --screenshot " + shot.string());
    // Code 1 alone is ambiguous, so the log decides: only a missing GL context skips the test, and
    // another failure still reaches the assertion below.
    if (code == 1 && ReadText(dir / "planetview.log").find("no headless GL context") != std::string::npos) {
        GTEST_SKIP() << "EGL cannot initialise here";
    }
    ASSERT_EQ(code, 0);
    const platform::PngImage image = platform::ReadPng(shot.string());
    EXPECT_EQ(image.Width, 320);
    EXPECT_EQ(image.Height, 200);
    EXPECT_NE(ReadText(dir / "planetview.log").find("screenshot " + shot.string()), std::string::npos);
}

TEST_F(GlHeadless, WithoutAGlDriverTheRunEndsWithOneAndSaysWhy) {
    // The variables precede the command, so they spoil the driver lookup for this one process
    // only.
    EXPECT_EQ(RunViewer(common + " --frames 2", "LIBGL_DRIVERS_PATH=/nonexistent GALLIUM_DRIVER=none"), 1);
    EXPECT_NE(ReadText(dir / "planetview.log").find("no headless GL context"), std::string::npos);
}

TEST_F(GlHeadless, UnwritableScreenshotFailsTheRun) {
    const int code =
        RunViewer(common + " --frames 1 --screenshot " + (dir / "missing" / "shot.png").string());
    // A run without GL also ends with 1, so it must be sorted out before the checks below.
    if (code == 1 && ReadText(dir / "planetview.log").find("no headless GL context") != std::string::npos) {
        GTEST_SKIP() << "EGL cannot initialise here";
    }
    EXPECT_EQ(code, 1);
    EXPECT_NE(ReadText(dir / "planetview.log").find("screenshot not written"), std::string::npos);
}

TEST_F(GlHeadless, MalformedTimeIsAnOptionError) {
    EXPECT_EQ(RunViewer(common + " --frames 1 --time yesterday"), 2);
    EXPECT_NE(ReadText(dir / "planetview.log").find("--time"), std::string::npos);
}

}  // namespace
