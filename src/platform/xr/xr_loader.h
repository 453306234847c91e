#pragma once

#include <string>

namespace platform {

// One way of bringing the stereo display up. The manager tries its loaders in order at initialisation.
class XrLoader {
public:
    explicit XrLoader(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

}  // namespace platform
