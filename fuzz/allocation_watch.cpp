/*
 * Keeps a running count of heap bytes in use, and the highest count seen, through malloc and free
 * hooks of the AddressSanitizer allocator. The hooks are installed once, on the first call to
 * available(). A watch lowers the shared peak to the current use when it is made, then reports how
 * far the peak rose above that. Built without AddressSanitizer, no hooks are installed, and a
 * watch measures nothing and reports 0.
 */
#include "fuzz/allocation_watch.h"

#include <atomic>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_HAVE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_HAVE_ASAN 1
#endif

#ifdef FUZZ_HAVE_ASAN
// The sanitizer allocator's interface (declared here: not every compiler
// ships its header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace fuzz {
namespace {

std::atomic<long long> in_use{0};
std::atomic<long long> peak{0};

#ifdef FUZZ_HAVE_ASAN
void OnMalloc(const volatile void*, std::size_t size) {
    const long long now = in_use += static_cast<long long>(size);
    long long seen = peak.load(std::memory_order_relaxed);
    // Raises the peak only while this count exceeds it. A failed exchange reloads seen, so a
    // larger peak stored meanwhile by another thread ends the loop. For example, with peak at 100
    // and now at 150, peak becomes 150.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

// Runs before the block is given back, so its size is still known.
void OnFree(const volatile void* p) { in_use -= static_cast<long long>(__sanitizer_get_allocated_size(p)); }

bool InstallHooks() { return __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0; }
#else
bool InstallHooks() { return false; }
#endif

}  // namespace

bool AllocationWatch::available() {
    // A function-local static, so the hooks are installed at most once, however many watches are
    // made.
    static const bool installed = InstallHooks();
    return installed;
}

AllocationWatch::AllocationWatch() {
    if (!available()) return;
    start_ = in_use.load();
    // Earlier highs no longer count, because this resets the one peak shared by all watches.
    peak = start_;
}

std::size_t AllocationWatch::PeakAboveStart() const {
    if (!available()) return 0;
    const long long above = peak.load() - start_;
    return above > 0 ? static_cast<std::size_t>(above) : 0;
}

}  // namespace fuzz
