#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A broken invariant of the program itself, raised with a fixed message. Never caught inside the planet
// engine: the frame loop logs it and ends the behaviour's step.
class InternalError : public std::logic_error {
public:
    explicit InternalError(const std::string& message) : std::logic_error(message) {}
};

// A failure of storage or the platform (I/O, full disk, lock held), carrying the OS error text.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const std::string& message) : std::runtime_error(message) {}
};

// An operation the platform does not support.
class NotSupportedError : public std::logic_error {
public:
    explicit NotSupportedError(const std::string& message) : std::logic_error(message) {}
};

}  // namespace platform
