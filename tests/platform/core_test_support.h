/*
 * Gives platform tests helpers that turn engine callbacks and log errors into string lists, which
 * a test compares with the expected ones. The two behaviours hold the test's list by pointer, so
 * it has to outlive them. The error guard owns its list and hooks into the global log for its own
 * lifetime.
 */
#pragma once

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"

#include <string>
#include <string_view>
#include <vector>

namespace core_test {

// Appends "<label>:<event>" for every lifecycle call to a shared journal.
class Recorder : public platform::Behaviour {
public:
    Recorder(std::vector<std::string>& into, std::string name) : journal(&into), label(std::move(name)) {}

    void OnCreate() override { Add("Create"); }
    void OnEnable() override { Add("Enable"); }
    void OnStart() override { Add("Start"); }
    void OnUpdate() override { Add("Update"); }
    void OnLateUpdate() override { Add("LateUpdate"); }
    void OnDisable() override { Add("Disable"); }
    void OnDestroy() override { Add("Destroy"); }
    void OnFocus(bool focused) override { Add(focused ? "Focus" : "Blur"); }
    void OnPause(bool paused) override { Add(paused ? "Pause" : "Resume"); }
    void OnQuit() override { Add("Quit"); }

    // Label "item" and event "Create" give "item:Create". A clone copies both the pointer and the
    // label, so its lines look the same as the original's.
    void Add(const std::string& event) { journal->push_back(label + ":" + event); }

    std::vector<std::string>* journal;
    std::string label;
};

// Appends "pre:<camera object>" and "post:<camera object>" for the renderer's camera notifications.
class CameraWatcher : public platform::Behaviour {
public:
    explicit CameraWatcher(std::vector<std::string>& into) : journal(&into) {}
    void OnPreCull(platform::Camera& camera) override { journal->push_back("pre:" + camera.Owner().Name()); }
    void OnPostRender(platform::Camera& camera) override {
        journal->push_back("post:" + camera.Owner().Name());
    }
    std::vector<std::string>* journal;
};

// Captures error lines while alive.
class ErrorCapture {
public:
    ErrorCapture() {
        platform::Log::SetQuiet(true);
        // The listener captures this, so the object has to stay at one address until the
        // destructor puts the earlier listener back.
        previous = platform::Log::SetListener([this](platform::LogLevel level, std::string_view text) {
            if (level == platform::LogLevel::Error) {
                Errors.emplace_back(text);
            }
        });
    }
    ~ErrorCapture() {
        // Nested captures have to end in reverse order, as locals do, or an ended one would be
        // reinstalled.
        platform::Log::SetListener(previous);
        platform::Log::SetQuiet(false);
    }
    std::vector<std::string> Errors;

private:
    platform::Log::Listener previous;
};

}  // namespace core_test
