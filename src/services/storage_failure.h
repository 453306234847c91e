#pragma once

#include <exception>
#include <string>

namespace planet {

// A platform failure around a storage step: reported as an exception and shown with the "Local Storage
// Issue" message. The caller goes on with its next step.
void ReportStorageFailure(const std::exception& failure);

// The "Local Storage Issue" message with `description` after "Error:".
void ShowStorageFailure(const std::string& description);

}  // namespace planet
