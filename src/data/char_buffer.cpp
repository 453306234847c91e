/*
 * Hands out uninitialized UTF-16 storage and swaps in a larger block when more is requested; a
 * smaller request keeps the current one.
 */
#include "data/char_buffer.h"

#include "platform/compat/memory.h"
#include "platform/core/errors.h"

namespace planet {

namespace {

constexpr int32_t DEFAULT_SIZE = 32768;

std::unique_ptr<char16_t[]> Allocate(int32_t size) {
    if (size < 0 || size > CharBuffer::SizeLimit) {
        throw platform::InternalError("buffer cannot be allocated");
    }
    return std::make_unique_for_overwrite<char16_t[]>(static_cast<size_t>(size));
}

}  // namespace

CharBuffer::CharBuffer() : CharBuffer(DEFAULT_SIZE) {}

CharBuffer::CharBuffer(int32_t size_) : size(size_), buffer(Allocate(size_)) {}

void CharBuffer::Alloc(int32_t newSize) {
    if (size >= newSize) {
        return;
    }
    // Allocated before size changes, so a throw leaves the old buffer and its capacity matching.
    buffer = Allocate(newSize);
    size = newSize;
}

}  // namespace planet
