/*
 * Passes a storage failure to the report and the dialog, holding back repeats of the same text.
 * The last reported text is the only state: ReportStorageFailure compares and replaces it, and
 * StorageRecovered empties it.
 */
#include "services/storage_failure.h"

#include "platform/render/text_anchor.h"
#include "platform/report/report.h"
#include "services/message_box.h"

namespace planet {

namespace {

// What was last reported, until storage works again.
std::string& LastReported() {
    static std::string last;
    return last;
}

}  // namespace

void ReportStorageFailure(const std::exception& failure) {
    // Only the failure directly before counts: the sequence A, A, B, A reports A, then B, then A
    // again.
    if (LastReported() == failure.what()) {
        return;
    }
    LastReported() = failure.what();
    platform::Report::Exception(failure);
    ShowStorageFailure(failure.what());
}

void StorageRecovered() {
    LastReported().clear();
}

void ShowStorageFailure(const std::string& description) {
    const std::string nl = "\n";
    MessageBox::ShowMessage("Local Storage Issue",
                            "Unable to save data to Local Storage." + nl + nl +
                                "Please, check there is enough space on your local storage." + nl + nl +
                                "Error:" + description,
                            "Ok", {}, {}, {}, {}, {}, {}, {}, false, platform::TextAnchor::MiddleCenter);
}

}  // namespace planet
