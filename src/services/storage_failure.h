#pragma once

#include <exception>
#include <string>

namespace planet {

// A platform failure around a storage step: reported as an exception and shown with the "Local Storage
// Issue" message. The caller goes on with its next step. The same failure again is not reported again
// until a storage step has succeeded in between (a full disk fails every write the same way).
void ReportStorageFailure(const std::exception& failure);

// A storage step succeeded: the next failure is reported even if it is the last one again.
void StorageRecovered();

// The "Local Storage Issue" message with `description` after "Error:".
void ShowStorageFailure(const std::string& description);

}  // namespace planet
