// Moves the heap on by `count` allocations of the size of a dynamic TLS
// block, then has glibc allocate one (dynamic_tls_library.c) and prints
// where it landed within its page. Exits 0; LeakSanitizer checks at exit.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void* kept[512];  // reachable: not leaks
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int count = std::atoi(argv[1]);
    for (int i = 0; i < count && i < 512; ++i) kept[i] = std::malloc(40);
    void* library = dlopen(argv[2], RTLD_NOW);
    if (!library) return 3;
    auto touch = reinterpret_cast<void* (*)()>(dlsym(library, "TouchDynamicTls"));
    if (!touch) return 4;
    std::printf("%#lx\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(touch()) % 4096));
    return 0;
}
