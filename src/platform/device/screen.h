#pragma once

namespace platform {

// The screen (the window or the offscreen framebuffer) in pixels, and its sleep setting.
class Screen {
public:
    // What a fresh start reports until the host sets the drawable size.
    static constexpr int DEFAULT_WIDTH = 1280;
    static constexpr int DEFAULT_HEIGHT = 720;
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
    static inline int width = DEFAULT_WIDTH;
    static inline int height = DEFAULT_HEIGHT;
    static inline int sleepTimeout = SystemSetting;
};

}  // namespace platform
