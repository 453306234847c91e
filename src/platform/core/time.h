#pragma once

#include <cstdint>

namespace platform {

// Engine time, advanced once at the start of every frame by the engine and constant within the frame.
// Frame k (k = 1 for the first frame) has time = time of frame k-1 + DeltaTime(), the time before the first
// frame being 0. In fixed mode every frame advances by exactly the fixed step and time = k * step (a product,
// not a running sum, so it does not drift). In real mode DeltaTime() is the wall time since the previous
// frame started, clamped to MAX_DELTA_TIME so a stall does not jump the scene.
class Time {
public:
    static constexpr double MAX_DELTA_TIME = 0.25;

    // Seconds of engine time at the start of the current frame.
    static double Now();
    static float DeltaTime();
    // Number of the current frame; 0 before the first frame.
    static std::int64_t FrameCount();
    // Wall-clock seconds since the engine was created.
    static double RealtimeSinceStartup();

    // A step > 0 selects fixed mode; 0 returns to real time.
    static void SetFixedDeltaTime(double seconds);
    static double FixedDeltaTime();
    static bool IsFixed() { return FixedDeltaTime() > 0.0; }

    // Engine use: back to frame 0 (and real time measured from now), and the per-frame advance.
    static void Reset();
    static void Advance();
};

}  // namespace platform
