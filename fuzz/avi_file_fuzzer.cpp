// libFuzzer target: the AVI module on a file (see fuzz_entries.h).
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CrashOnProblem(fuzz::FeedAviFile({data, size}, fuzz::Variants::one));
    return 0;
}
