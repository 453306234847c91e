/*
 * Checks that a storage failure becomes a one-button message box request, and that reporting an
 * exception also writes it to the error log. The recorder captures the request and a temporary log
 * listener captures the log text, so neither test needs a dialog.
 */
#include "services/storage_failure.h"

#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "services/message_box_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using planet_testing::MessageBoxRecorder;

// Ends at the colon with no space, because the description is joined on directly.
const std::string StorageMessage =
    "Unable to save data to Local Storage.\n\nPlease, check there is enough space on your local storage.\n\n"
    "Error:";

TEST(StorageFailure, TheMessageCarriesTheDescriptionRightAfterErrorWithOneOkButton) {
    MessageBoxRecorder recorder;
    planet::ShowStorageFailure("disk full");
    ASSERT_EQ(recorder.Requests().size(), 1u);
    const auto& request = recorder.Requests()[0];
    EXPECT_EQ(request.title, "Local Storage Issue");
    EXPECT_EQ(request.message, StorageMessage + "disk full");
    EXPECT_EQ(request.buttonTexts, (std::array<std::string, 4>{"Ok", "", "", ""}));
    EXPECT_FALSE(request.buttonActions[0]);
    EXPECT_FALSE(request.largeDialog);
    EXPECT_EQ(request.textAnchor, platform::TextAnchor::MiddleCenter);
}

TEST(StorageFailure, AFailureIsReportedAsAnExceptionAndShown) {
    std::vector<std::string> errors;
    platform::Log::SetQuiet(true);
    // The listener holds a reference to `errors`, so it must be removed before that vector goes
    // out of scope.
    const auto previous =
        platform::Log::SetListener([&errors](platform::LogLevel level, std::string_view text) {
            if (level == platform::LogLevel::Error) {
                // Stores an owned string, since the view may not stay valid after the callback
                // returns.
                errors.emplace_back(text);
            }
        });
    MessageBoxRecorder recorder;
    planet::ReportStorageFailure(platform::StorageError("No space left on device"));
    platform::Log::SetListener(previous);
    platform::Log::SetQuiet(false);

    // The report's echo names the exception's type.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "platform::StorageError: No space left on device");
    ASSERT_EQ(recorder.Requests().size(), 1u);
    // The dialog carries the description without the type name that the log line puts in front.
    EXPECT_EQ(recorder.Requests()[0].message, StorageMessage + "No space left on device");
}

}  // namespace
