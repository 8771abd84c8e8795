// The heap's high-water mark over a stretch of code, for checks that a parser
// keeps to its memory bound. Works where the program runs under
// AddressSanitizer, whose allocator reports every malloc and free to hooks;
// elsewhere available() is false and nothing is measured.
//
// One watch at a time; not thread-safe beyond the allocator's own counting
// (a thread of a codec library that allocates meanwhile is counted too,
// which only makes the check stricter).
#pragma once

#include <cstddef>

namespace fuzz {

class AllocationWatch {
public:
    AllocationWatch();  // starts measuring from the current heap use
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    static bool available();
    // The most heap in use at any moment since the start, less what was in
    // use at the start (0 when nothing is measured).
    std::size_t PeakAboveStart() const;

private:
    long long start_ = 0;
};

}  // namespace fuzz
