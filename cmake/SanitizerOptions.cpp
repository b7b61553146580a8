// Options every program of the sanitized build starts with (compiled into each
// one by cmake/Sanitizers.cmake); ASAN_OPTIONS still overrides each of them.

// intercept_tls_get_addr=0: the runtime records each thread-local block that a
// library opened at run time gets from __tls_get_addr, and guesses the block's
// bounds. On this C library the guess only succeeds by accident: a block that
// malloc placed 16 bytes past a page boundary is taken for the old layout with
// a header in front, the allocator's own chunk header is read as that header,
// and LeakSanitizer's exit scan then reads a range that starts near address 0
// ("Tracer caught signal 11"). Under the software rasterizer libLLVM's block
// lands there after some counts of earlier allocations, so any process that
// draws could fail at exit. Every other block is recorded with size 0 and never
// scanned, so not recording them leaves the scan as it is: leaks are still
// reported.
extern "C" const char* __asan_default_options();
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
