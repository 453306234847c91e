#pragma once

namespace planet {

class M2Object;
class M2Textures;

// The state of the model's once-per-frame material refresh. The sectors and render objects write it during
// the passes and the model reads it afterwards, so it lives beneath all three; M2Model exposes it as its own.
struct MaterialRefresh {
    // This frame's material refresh: the render object whose textures were applied longest ago, and its set.
    static inline M2Object* objectToRandomResetTexture = nullptr;
    static inline M2Textures* randomTextureToReset = nullptr;
    // True at frame start; any material update during the frame clears it.
    static inline bool randomTextureResetEnabled = false;

    // No candidate and refresh off, as at the start of the process (tests).
    static void Reset() {
        objectToRandomResetTexture = nullptr;
        randomTextureToReset = nullptr;
        randomTextureResetEnabled = false;
    }
};

}  // namespace planet
