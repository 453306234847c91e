/*
 * Runs Report against real files and reads them back as one JSON object per line, while a log
 * listener records the echo of each report. The fixture redirects the log in SetUp and undoes
 * everything in TearDown, because the report file and the listener are global and would otherwise
 * carry over into other tests. The cases cover the line format, switching the file off and on,
 * text that is not valid UTF-8, and a path that cannot be opened.
 */
#include "platform/report/report.h"

#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        // The listener writes to this fixture, so it must not outlive it. The previous one is kept
        // for TearDown to restore.
        previous = Log::SetListener([this](LogLevel level, std::string_view text) {
            logged.push_back(std::string(ToString(level)) + ":" + std::string(text));
        });
    }
    void TearDown() override {
        // Detaches the report file before the temporary folder is destroyed along with the
        // fixture's members.
        Report::SetFile("");
        Log::SetListener(previous);
        Log::SetQuiet(false);
    }

    std::vector<nlohmann::json> ReadLines(const std::filesystem::path& path) {
        std::vector<nlohmann::json> lines;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            // The parser throws on a malformed line, so a test that reads the file also checks
            // that every line is complete JSON.
            lines.push_back(nlohmann::json::parse(line));
        }
        return lines;
    }

    // "YYYY-MM-DDTHH:MM:SS.mmmZ"
    static bool IsIsoUtc(const std::string& t) {
        const std::string pattern = "dddd-dd-ddTdd:dd:dd.dddZ";
        // Equal lengths are required first, which keeps the index valid for both strings in the
        // loop.
        if (t.size() != pattern.size()) {
            return false;
        }
        for (size_t i = 0; i < t.size(); ++i) {
            // A d in the pattern stands for any digit; every other character must match itself.
            bool ok = pattern[i] == 'd' ? (t[i] >= '0' && t[i] <= '9') : t[i] == pattern[i];
            if (!ok) {
                return false;
            }
        }
        return true;
    }

    test_support::TempFolder folder{"report"};
    // Refers into folder and so has to be declared after it, as members are initialized in order
    // of declaration.
    const std::filesystem::path& dir = folder.Path();
    std::vector<std::string> logged;
    Log::Listener previous;
};

}  // namespace

TEST_F(ReportTest, MessagesAndExceptionsBecomeJsonLines) {
    auto path = dir / "reports.jsonl";
    Report::SetFile(path.string());
    Report::Message("Loading application");
    Report::Exception(StorageError("No space left on device"));
    Report::Message("Wifi-only mode", ReportLevel::Info);

    auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_TRUE(IsIsoUtc(line.at("time").get<std::string>())) << line.dump();
    }
    EXPECT_EQ(lines[0].at("level"), "info");
    EXPECT_EQ(lines[0].at("text"), "Loading application");
    // The type key appears only for exceptions, where it holds the qualified name of the class.
    EXPECT_FALSE(lines[0].contains("type"));
    EXPECT_EQ(lines[1].at("level"), "error");
    EXPECT_EQ(lines[1].at("text"), "No space left on device");
    EXPECT_EQ(lines[1].at("type"), "platform::StorageError");
    EXPECT_EQ(lines[2].at("text"), "Wifi-only mode");

    // Echoed to the log at the matching level.
    EXPECT_EQ(logged[0], "info:Loading application");
    // In the log the type is placed before the text, whereas the file keeps the two apart.
    EXPECT_EQ(logged[1], "error:platform::StorageError: No space left on device");
}

TEST_F(ReportTest, AppendsAcrossFileChangesAndEchoesWithoutAFile) {
    auto path = dir / "reports.jsonl";
    Report::SetFile(path.string());
    Report::Message("one");
    // An empty name switches the file off; reports then go only to the log.
    Report::SetFile("");
    Report::Message("not in the file");
    Report::SetFile(path.string());
    Report::Message("two");
    auto lines = ReadLines(path);
    // Opening the same path again appends, so the first line is still there. The report made in
    // between is missing from the file but is among the three log entries.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].at("text"), "two");
    EXPECT_EQ(logged.size(), 3u);
}

TEST_F(ReportTest, InvalidUtf8IsWrittenNotThrown) {
    auto path = dir / "reports.jsonl";
    Report::SetFile(path.string());
    EXPECT_NO_THROW(Report::Message("bad \xff\xfe text"));
    auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 1u);
    // A position of 0 means the text starts with the valid part. What replaces the bad bytes is
    // left open.
    EXPECT_EQ(lines[0].at("text").get<std::string>().rfind("bad ", 0), 0u);
}

TEST_F(ReportTest, AnUnwritableFileIsLoggedOnceAndNeverThrows) {
    // The folder missing is never created, so the file cannot be opened.
    Report::SetFile((dir / "missing" / "reports.jsonl").string());
    EXPECT_NO_THROW(Report::Message("first"));
    EXPECT_NO_THROW(Report::Exception(std::runtime_error("second")));
    int failures = 0;
    for (const auto& line : logged) {
        // Picks out the failure notice by its wording, since the two echoes are in the same list.
        failures += line.find("report file") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(logged.size(), 3u);  // two echoes and one failure notice
}
