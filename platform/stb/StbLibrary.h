// The compiled stb library (image reading and writing), opened with dlopen at
// the first image read or written: a program that handles no image never
// loads it.
#pragma once

#include <stb_image.h>
#include <stb_image_write.h>

namespace qvstb {

// clang-format off
#define QV_STB_FUNCTIONS(X) \
  X(stbi_info_from_memory) \
  X(stbi_load_from_memory) \
  X(stbi_image_free) \
  X(stbi_write_png) \
  X(stbi_write_jpg)
// clang-format on

struct SStb {
#define QV_STB_POINTER(name) decltype(&::name) name;
  QV_STB_FUNCTIONS(QV_STB_POINTER)
#undef QV_STB_POINTER
  // The library's own setting, which stbi_write_png reads.
  int* stbi_write_png_compression_level;
};

// The library's functions, or null (said once on standard error) when it or
// one of them is missing.
const SStb* Stb();

}  // namespace qvstb
