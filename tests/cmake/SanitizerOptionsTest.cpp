// The leak scan at exit survives a dynamically allocated thread-local block
// that sits 16 bytes past a page boundary (libLLVM's, under the software
// rasterizer, lands there after some counts of earlier allocations).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kOffsetTakenForAHeader = 16;

// Allocates blocks of `size` bytes until the next one, at the step the last
// two were apart, would start kOffsetTakenForAHeader bytes into a page.
std::vector<void*> AllocateUpToPageOffsetSixteen(size_t size) {
  std::vector<void*> blocks;
  blocks.reserve(100000);  // no growth of its own in between
  uintptr_t last = 0;
  while (blocks.size() < blocks.capacity()) {
    const auto at = reinterpret_cast<uintptr_t>(malloc(size));
    blocks.push_back(reinterpret_cast<void*>(at));
    if (last != 0 && (2 * at - last) % kPage == kOffsetTakenForAHeader) break;
    last = at;
  }
  return blocks;
}

TEST(SanitizerOptions, ExitScanSurvivesAThreadLocalBlockSixteenBytesIntoAPage) {
  void* module = dlopen(QV_THREAD_LOCAL_MODULE, RTLD_NOW);
  ASSERT_NE(module, nullptr) << dlerror();
  auto thread_local_block = reinterpret_cast<long* (*)()>(dlsym(module, "ThreadLocalBlock"));
  ASSERT_NE(thread_local_block, nullptr);

  std::vector<void*> blocks = AllocateUpToPageOffsetSixteen(2 * sizeof(long));
  // This thread's first access makes the C library allocate the module's block.
  const auto at = reinterpret_cast<uintptr_t>(thread_local_block());
  for (void* block : blocks) free(block);
  // The case is set up; the process must now also end without a leak report
  // or a crash of the scan (CTest sees its exit status).
  EXPECT_EQ(at % kPage, kOffsetTakenForAHeader);
}

}  // namespace
