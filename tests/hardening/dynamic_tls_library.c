/* A library with thread-local storage of the general-dynamic kind, as the GL
 * driver's libraries have: loaded with dlopen, its block for a thread is
 * malloc'ed by glibc on the thread's first access. Built without
 * sanitizers, like a system library (tests/hardening/CMakeLists.txt). */
__thread char dynamic_tls_block[40];

void *TouchDynamicTls(void) {
    dynamic_tls_block[0] = 1;
    return dynamic_tls_block;
}
