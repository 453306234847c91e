#pragma once

namespace platform {

// The screen (the window or the offscreen framebuffer) in pixels, and its sleep setting.
class Screen {
public:
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;

    static int Width() { return width; }
    static int Height() { return height; }
    // Host side: the drawable size.
    static void SetSize(int w, int h) {
        width = w;
        height = h;
    }

    // Seconds of inactivity before the screen dims, or NeverSleep, or SystemSetting.
    static int SleepTimeout() { return sleepTimeout; }
    static void SetSleepTimeout(int value) { sleepTimeout = value; }

private:
    static inline int width = 1280;
    static inline int height = 720;
    static inline int sleepTimeout = SystemSetting;
};

}  // namespace platform
