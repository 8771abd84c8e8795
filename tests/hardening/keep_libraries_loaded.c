/* Preloaded into every process of the sanitizer run (scripts/sanitize):
 * dlclose leaves every library loaded. SDL and libEGL close the GL driver,
 * D-Bus and the like before the program ends, the engine closes the AVI
 * module (and with it libavcodec), and LeakSanitizer checks only at exit:
 * by then the memory a closed library held is no longer scanned and its
 * frames have no names, so what it still held shows up as nameless leaks
 * that cannot be told from real ones. Kept loaded, what a library still
 * holds stays reachable, and what it really leaks is named: ours to fix,
 * or a system library's to suppress in tests/lsan.supp.
 *
 * Built without sanitizers: it is loaded before their runtime. */
#include <dlfcn.h>

int dlclose(void* handle) {
    (void)handle;
    return 0;
}
