#pragma once

#include <functional>

namespace platform {

enum class LocationServiceStatus { Stopped, Initializing, Running, Failed };

// One position fix.
struct LocationInfo {
    float Latitude = 0.0f;   // degrees, north positive
    float Longitude = 0.0f;  // degrees, east positive
    float Altitude = 0.0f;   // metres
    float HorizontalAccuracy = 0.0f;
    float VerticalAccuracy = 0.0f;
    double Timestamp = 0.0;  // seconds since 1970-01-01 UTC
};

// The device's location service. On the desktop the position is a fix given by `--gps LAT,LON` or by
// scripted input: Start spends INITIALIZE_SECONDS of engine time initialising (driven by Tick), then runs
// with that fix, or fails when there is none.
class LocationService {
public:
    static constexpr float INITIALIZE_SECONDS = 0.5f;

    // Whether the user has the device's location services switched on.
    static bool IsEnabledByUser();
    static LocationServiceStatus Status();
    // Accuracy and update distance in metres; the desktop has one fix and ignores them.
    static void Start(float desiredAccuracy = 10.0f, float updateDistance = 10.0f);
    static void Stop();
    // The last position reported while running; kept after Stop.
    static LocationInfo LastData();

    // Host and scripted-input side.
    static void SetDesktopFix(float latitude, float longitude, float altitude = 0.0f);
    static void ClearDesktopFix();
    static void SetEnabledByUser(bool enabled);
    // A service that never finishes initialising (to exercise waiting code, or while a host waits for the
    // device's answer).
    static void SetStuckInitializing(bool stuck);
    // For a host whose fixes come from the device: called whenever Start begins initialising, so that it
    // asks the device for a position; empty for none.
    static void SetStartHook(std::function<void()> hook);
    // Advances initialisation; called once per frame with the frame's delta time.
    static void Tick(float dt);
    // Back to a fresh start: enabled, stopped, no fix, no data.
    static void Reset();
};

const char* ToString(LocationServiceStatus status);

}  // namespace platform
