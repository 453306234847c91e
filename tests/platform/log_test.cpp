/*
 * Checks that a listener set on the static Log receives debug, info and error lines in call order
 * while quiet mode is on.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Log;
using platform::LogLevel;

TEST(Log, ListenerReceivesEveryLevel) {
    std::vector<std::string> lines;
    Log::SetQuiet(true);
    auto previous = Log::SetListener([&](LogLevel level, std::string_view text) {
        lines.push_back(std::string(ToString(level)) + ":" + std::string(text));
    });
    Log::Debug("a");
    Log::Info("b");
    Log::Error("c");
    // The listener captures a local vector by reference, so it must be replaced before this test
    // returns.
    Log::SetListener(previous);
    Log::SetQuiet(false);
    EXPECT_EQ(lines, (std::vector<std::string>{"debug:a", "info:b", "error:c"}));
}
