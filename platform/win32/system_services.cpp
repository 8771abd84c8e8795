// The clock and the module loader's reason on Windows.
#include "platform/seams.h"
#include "platform/system.h"
#include "platform/win32/utf8.h"

namespace {

platform::ClockSource g_clock = nullptr;

// KUSER_SHARED_DATA, the page the system maps read-only into every process
// at this address; its InterruptTime (a KSYSTEM_TIME) starts at offset 8:
// LowPart, High1Time, High2Time. The system writes High2Time, LowPart, then
// High1Time, so a read of High1Time, LowPart, High2Time in which the two
// highs agree saw one consistent value.
constexpr std::uintptr_t kSharedUserData = 0x7FFE0000;
constexpr std::uintptr_t kInterruptTime = kSharedUserData + 8;

std::int64_t ReadSharedInterruptTime() {
    const auto* low = reinterpret_cast<const volatile std::uint32_t*>(kInterruptTime);
    const auto* high1 = reinterpret_cast<const volatile std::int32_t*>(kInterruptTime + 4);
    const auto* high2 = reinterpret_cast<const volatile std::int32_t*>(kInterruptTime + 8);
    for (;;) {
        const std::int32_t first = *high1;
        const std::uint32_t lowPart = *low;
        const std::int32_t second = *high2;
        if (first == second) return (std::int64_t(first) << 32) | lowPart;
    }
}

}  // namespace

namespace platform {
void SetClockSource(ClockSource clock) { g_clock = clock; }
}  // namespace platform

std::int64_t SystemTime100ns() { return g_clock ? g_clock() : ReadSharedInterruptTime(); }

const char* ModuleLoadErrorText() {
    static std::string text;
    text = platform::win32::SystemMessage(GetLastError());
    return text.c_str();
}
