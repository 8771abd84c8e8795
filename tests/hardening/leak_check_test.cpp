// The sanitizer run's leak check itself (built in the sanitizer build only,
// run with the options of scripts/sanitize).
//
// clang 14's runtime guesses the bounds of a dynamic TLS block from a glibc
// 2.19 header when the block starts 16 bytes into a page; glibc 2.36
// malloc's the block, so it reads the allocator's chunk header instead, and
// LeakSanitizer's tracer later scans that made-up range and dies ("Tracer
// caught signal 11"). Where the GL driver's blocks land depends on how many
// allocations came first, so a test process crashed now and then, more
// often under load. scripts/sanitize turns that guess off
// (intercept_tls_get_addr=0: the blocks are reached through the thread's
// DTV like any heap block). Here the block is put on every place of a page
// in turn, the bad one included, and each process must end cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

TEST(LeakCheck, ADynamicTlsBlockOnAnyPlaceOfAPageEndsCleanly) {
    bool badPlaceReached = false;
    for (int count = 0; count < 64; ++count) {  // 64-byte chunks: every place of a page
        const std::string command = std::string(DYNAMIC_TLS_CHILD) + " " + std::to_string(count) + " " +
                                    DYNAMIC_TLS_LIBRARY + " 2>&1";
        FILE* child = popen(command.c_str(), "r");
        ASSERT_NE(child, nullptr);
        std::string output;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, child)) output += buffer;
        const int status = pclose(child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "after " << count << " allocations: "
                                                                   << output;
        badPlaceReached = badPlaceReached || output == "0x10\n";
    }
    EXPECT_TRUE(badPlaceReached) << "no block landed 16 bytes into a page: the test proved nothing";
}
