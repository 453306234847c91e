#include "platform/host/command_line.h"

#include <gtest/gtest.h>

using platform::ParseCommandLine;

TEST(CommandLine, ParsesEveryValuedOption) {
    const auto r = ParseCommandLine({"--headless", "--frames", "300", "--fixed-dt", "0.033", "--size",
                                     "640x480", "--gps", "48.8566,2.3522", "--network", "mobile", "--input",
                                     "in.json", "--data-dir", "/tmp/d", "--screenshot", "s.png"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(*r.options.frames, 300);
    EXPECT_DOUBLE_EQ(*r.options.fixedDt, 0.033);
    EXPECT_EQ(r.options.width, 640);
    EXPECT_EQ(r.options.height, 480);
    EXPECT_DOUBLE_EQ(*r.options.gpsLatitude, 48.8566);
    EXPECT_DOUBLE_EQ(*r.options.gpsLongitude, 2.3522);
    EXPECT_EQ(r.options.network, "mobile");
    EXPECT_EQ(r.options.inputFile, "in.json");
    EXPECT_EQ(r.options.dataDir, "/tmp/d");
    EXPECT_EQ(r.options.screenshot, "s.png");
}

TEST(CommandLine, RejectsMalformedInput) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-3"}, "--frames needs a count of 0 or more, got '-3'"},
        {{"--frames", "12abc"}, "--frames needs a count of 0 or more, got '12abc'"},
        {{"--fixed-dt", "0"}, "--fixed-dt needs seconds in (0, 10], got '0'"},
        {{"--fixed-dt", "nan"}, "--fixed-dt needs seconds in (0, 10], got 'nan'"},
        {{"--size", "1280"}, "--size needs WIDTHxHEIGHT between 16 and 16384, got '1280'"},
        {{"--gps", "91,0"}, "--gps needs LAT,LON in degrees, got '91,0'"},
        {{"--gps", "10"}, "--gps needs LAT,LON in degrees, got '10'"},
        {{"--network", "lan"}, "--network needs wifi, mobile or none, got 'lan'"},
        {{"--bogus"}, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseCommandLine(c.args).error, c.error) << c.args[0];
    }
}
