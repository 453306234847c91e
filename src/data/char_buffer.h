#pragma once

#include <cstdint>
#include <memory>

namespace planet {

// Growable scratch buffer of UTF-16 code units for decoding strings.
class CharBuffer {
public:
    // The largest allowed capacity in code units.
    static constexpr int32_t SizeLimit = 1073741823;

    CharBuffer();
    // Exactly `size` code units; raises "buffer cannot be allocated" beyond SizeLimit.
    explicit CharBuffer(int32_t size);

    // Makes room for `size` code units; the old content is dropped when the buffer is replaced.
    void Alloc(int32_t size);

    int32_t size = 0;
    std::unique_ptr<char16_t[]> buffer;
};

}  // namespace planet
