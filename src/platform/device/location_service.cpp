/*
 * Runs the location service as a small state machine over one shared state: Start enters
 * Initializing, Tick adds up frame time and moves on to Running or Failed, and Stop or the user
 * setting ends it. The stored fix is separate from the data callers read; it is copied across when
 * the service reaches Running, or at once when a new fix arrives while it runs.
 */
#include "platform/device/location_service.h"

#include "platform/core/log.h"

#include <chrono>
#include <utility>
#include <string>

namespace platform {

namespace {

// Accuracy reported with a desktop fix, in metres.
constexpr float DESKTOP_ACCURACY = 5.0f;

struct LocationState {
    bool enabledByUser = true;
    LocationServiceStatus status = LocationServiceStatus::Stopped;
    float initializing = 0.0f;
    bool hasFix = false;
    bool stuck = false;
    LocationInfo fix;
    LocationInfo lastData;
    std::function<void()> startHook;
};

LocationState& State() {
    static LocationState state;
    return state;
}

double Now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The timestamp is the moment of publishing, so a fix set before Start is stamped when the service
// begins to run.
void Publish() {
    LocationState& s = State();
    s.lastData = s.fix;
    s.lastData.Timestamp = Now();
}

void Fail(const char* why) {
    State().status = LocationServiceStatus::Failed;
    Log::Debug(std::string("location service failed: ") + why);
}

}  // namespace

bool LocationService::IsEnabledByUser() {
    return State().enabledByUser;
}

LocationServiceStatus LocationService::Status() {
    return State().status;
}

void LocationService::Start(float /*desiredAccuracy*/, float /*updateDistance*/) {
    LocationState& s = State();
    // A repeated Start must neither restart the timer nor call the hook again; from Stopped or
    // Failed it begins a new attempt.
    if (s.status == LocationServiceStatus::Initializing || s.status == LocationServiceStatus::Running) {
        return;
    }
    if (!s.enabledByUser) {
        Fail("location services are off");
        return;
    }
    s.status = LocationServiceStatus::Initializing;
    s.initializing = 0.0f;
    // Called last, with the status already Initializing, so a hook may set a fix right away; Tick
    // then publishes it.
    if (s.startHook) {
        s.startHook();
    }
}

void LocationService::Stop() {
    State().status = LocationServiceStatus::Stopped;
}

LocationInfo LocationService::LastData() {
    return State().lastData;
}

void LocationService::SetDesktopFix(float latitude, float longitude, float altitude) {
    LocationState& s = State();
    s.hasFix = true;
    s.fix = LocationInfo{};
    s.fix.Latitude = latitude;
    s.fix.Longitude = longitude;
    s.fix.Altitude = altitude;
    s.fix.HorizontalAccuracy = DESKTOP_ACCURACY;
    s.fix.VerticalAccuracy = DESKTOP_ACCURACY;
    if (s.status == LocationServiceStatus::Running) {
        Publish();
    }
}

// A running service keeps running with its last data; the missing fix matters at the end of the
// next initialisation.
void LocationService::ClearDesktopFix() {
    State().hasFix = false;
}

void LocationService::SetEnabledByUser(bool enabled) {
    LocationState& s = State();
    s.enabledByUser = enabled;
    // Switching back on does not leave Failed; that takes another Start.
    if (!enabled &&
        (s.status == LocationServiceStatus::Initializing || s.status == LocationServiceStatus::Running)) {
        Fail("location services switched off");
    }
}

void LocationService::SetStuckInitializing(bool stuck) {
    State().stuck = stuck;
}

void LocationService::SetStartHook(std::function<void()> hook) {
    State().startHook = std::move(hook);
}

void LocationService::Tick(float dt) {
    LocationState& s = State();
    if (s.status != LocationServiceStatus::Initializing || s.stuck) {
        return;
    }
    s.initializing += dt;
    // With a dt of 0.25 the first tick returns here and the second, at exactly 0.5, goes on.
    if (s.initializing < INITIALIZE_SECONDS) {
        return;
    }
    if (!s.hasFix) {
        Fail("no position fix (desktop: --gps LAT,LON)");
        return;
    }
    s.status = LocationServiceStatus::Running;
    Publish();
}

void LocationService::Reset() {
    // This also drops the start hook and the stuck flag, so a host has to install its hook again.
    State() = LocationState{};
}

const char* ToString(LocationServiceStatus status) {
    switch (status) {
        case LocationServiceStatus::Stopped:
            return "Stopped";
        case LocationServiceStatus::Initializing:
            return "Initializing";
        case LocationServiceStatus::Running:
            return "Running";
        case LocationServiceStatus::Failed:
            return "Failed";
    }
    return "?";
}

}  // namespace platform
