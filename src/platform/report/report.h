#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace platform {

enum class ReportLevel { Debug, Info, Warning, Error, Fatal };

// Crash and event reporting: each report is one JSON line
//   {"time":"2024-05-01T12:00:00.123Z","level":"info","text":"..."}
// (exceptions add "type") appended to the report file, and echoed to the log. Never throws; a file that
// cannot be written is logged once and the echo goes on.
class Report {
public:
    static void Message(std::string_view text, ReportLevel level = ReportLevel::Info);
    static void Exception(const std::exception& e);

    // The JSON-lines file (`<data-dir>/reports.jsonl` or `--report-file`); empty: echo only.
    static void SetFile(const std::string& path);
    static std::string File();
};

const char* ToString(ReportLevel level);

}  // namespace platform
