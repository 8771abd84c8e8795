// libFuzzer target: the RIFF reader alone, no decoder (see fuzz_entries.h).
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CrashOnProblem(fuzz::FeedAviReader({data, size}));
    return 0;
}
