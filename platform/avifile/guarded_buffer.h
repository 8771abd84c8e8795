// A byte buffer with guard bytes behind it, for the frames the AVI module
// hands out: a write past a frame's end, by our code or by a library the
// sanitizers cannot see into (libswscale, libavcodec), lands in the guard
// instead of the heap, and is found.
//
// The guard holds a fixed pattern, checked after every fill (Intact). In a
// sanitizer build it is also poisoned, so that an instrumented read or write
// of it is reported where it happens, and a caller that reads a DIB past its
// end is caught too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AVI_GUARD_POISON 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define AVI_GUARD_POISON 1
#endif
#if defined(AVI_GUARD_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace platform::avi {

class GuardedBuffer {
public:
    static constexpr std::size_t kGuardBytes = 64;
    static constexpr std::uint8_t kPattern = 0xA5;
    // True in builds where the guard is poisoned as well: there a breach is
    // a finding to stop at, not only a frame to drop.
    static constexpr bool kSanitized =
#if defined(AVI_GUARD_POISON)
        true;
#else
        false;
#endif

    // Byte `aligned_at` of the buffer lies on a kAlignment boundary (a DIB's
    // pixels after its header, where libswscale writes with its wide stores).
    static constexpr std::size_t kAlignment = 64;

    GuardedBuffer() = default;
    explicit GuardedBuffer(std::size_t size, std::size_t aligned_at = 0)
        : size_(size), storage_(new std::uint8_t[size + kGuardBytes + kAlignment + kGranule]()) {
        const auto address = reinterpret_cast<std::uintptr_t>(storage_.get()) + aligned_at;
        bytes_ = storage_.get() + (kAlignment - address % kAlignment) % kAlignment;
        std::memset(guard(), kPattern, kGuardBytes);
        Poison(true);
    }
    ~GuardedBuffer() { Poison(false); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    std::uint8_t* data() { return bytes_; }
    const std::uint8_t* data() const { return bytes_; }
    std::size_t size() const { return size_; }

    // False when anything wrote into the guard since it was made.
    bool Intact() {
        if (!bytes_) return true;
        Poison(false);
        bool intact = true;
        for (std::size_t i = 0; i < kGuardBytes; ++i) intact = intact && guard()[i] == kPattern;
        Poison(true);
        return intact;
    }

private:
    // AddressSanitizer can leave the first bytes of an 8-byte granule
    // addressable and poison the rest, not the reverse: a poisoned region
    // that ended inside a granule whose tail is addressable (the spare bytes
    // of the alignment) would leave the guard's last bytes unpoisoned. The
    // region runs on to the granule's end, into spare storage.
    static constexpr std::size_t kGranule = 8;
    std::uint8_t* guard() { return bytes_ + size_; }
    std::size_t PoisonedBytes() {
        const auto end = reinterpret_cast<std::uintptr_t>(guard()) + kGuardBytes;
        return kGuardBytes + (kGranule - end % kGranule) % kGranule;
    }
    void Poison(bool on) {
#if defined(AVI_GUARD_POISON)
        if (!bytes_) return;
        if (on)
            ASAN_POISON_MEMORY_REGION(guard(), PoisonedBytes());
        else
            ASAN_UNPOISON_MEMORY_REGION(guard(), PoisonedBytes());
#else
        (void)on;
#endif
    }

    std::size_t size_ = 0;
    std::unique_ptr<std::uint8_t[]> storage_;
    std::uint8_t* bytes_ = nullptr;  // inside storage_, aligned as asked
};

}  // namespace platform::avi
