// A library with a thread-local block of its own, opened at run time by the
// sanitizer options test (so that the block is allocated dynamically).

thread_local long t_block[2];

extern "C" long* ThreadLocalBlock();
extern "C" long* ThreadLocalBlock() { return t_block; }
