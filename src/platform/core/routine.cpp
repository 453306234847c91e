#include "platform/core/routine.h"

#include <new>

namespace platform {

namespace {

// Frames up to MAX_POOLED_FRAME bytes are rounded up to FRAME_GRANULE and kept in one free list per size
// after use. Larger frames go straight to the heap.
constexpr std::size_t FRAME_GRANULE = 64;
#if defined(__SANITIZE_ADDRESS__)
// Recycled blocks would hide a use of a destroyed frame from AddressSanitizer.
constexpr std::size_t MAX_POOLED_FRAME = 0;
#else
constexpr std::size_t MAX_POOLED_FRAME = 4096;
#endif
constexpr std::size_t BUCKETS = MAX_POOLED_FRAME / FRAME_GRANULE + 1;

struct FreeBlock {
    FreeBlock* next;
};

struct FramePool {
    FreeBlock* buckets[BUCKETS] = {};
    ~FramePool() {
        for (FreeBlock*& head : buckets) {
            while (head != nullptr) {
                FreeBlock* next = head->next;
                ::operator delete(head);
                head = next;
            }
        }
    }
};

thread_local FramePool pool;

std::size_t Bucket(std::size_t size) {
    return (size + FRAME_GRANULE - 1) / FRAME_GRANULE - 1;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    if (size == 0 || size > MAX_POOLED_FRAME) {
        return ::operator new(size);
    }
    std::size_t bucket = Bucket(size);
    if (FreeBlock* block = pool.buckets[bucket]) {
        pool.buckets[bucket] = block->next;
        return block;
    }
    return ::operator new((bucket + 1) * FRAME_GRANULE);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (frame == nullptr) {
        return;
    }
    if (size == 0 || size > MAX_POOLED_FRAME) {
        ::operator delete(frame);
        return;
    }
    auto* block = static_cast<FreeBlock*>(frame);
    std::size_t bucket = Bucket(size);
    block->next = pool.buckets[bucket];
    pool.buckets[bucket] = block;
}

}  // namespace platform
