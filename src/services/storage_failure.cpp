#include "services/storage_failure.h"

#include "platform/render/text_anchor.h"
#include "platform/report/report.h"
#include "services/message_box.h"

namespace planet {

void ReportStorageFailure(const std::exception& failure) {
    platform::Report::Exception(failure);
    ShowStorageFailure(failure.what());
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
