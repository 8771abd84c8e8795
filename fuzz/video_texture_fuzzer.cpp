// libFuzzer target: file bytes to a texture through the engine's video
// commands (see fuzz_entries.h).
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_target.h"

// Starts the engine before the first input, so that its one-time set-up is
// not counted against that input (leak and memory checks).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::CrashOnProblem(fuzz::FeedVideoTexture({}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CrashOnProblem(fuzz::FeedVideoTexture({data, size}));
    return 0;
}
