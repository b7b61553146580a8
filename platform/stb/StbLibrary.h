// The compiled stb library (image reading and writing), opened with dlopen at
// the first image read or written: a program that handles no image never
// loads it.
#pragma once

#include <stb_image.h>
#include <stb_image_write.h>

namespace qvstb {

// The functions, and the PNG writer's compression setting (a variable of the
// library, which stbi_write_png reads; its table entry points to it).
// clang-format off
#define QV_STB_SYMBOLS(X) \
  X(stbi_info_from_memory) \
  X(stbi_load_from_memory) \
  X(stbi_image_free) \
  X(stbi_write_png) \
  X(stbi_write_jpg) \
  X(stbi_write_png_compression_level)
// clang-format on

struct SStb {
#define QV_STB_POINTER(name) decltype(&::name) name;
  QV_STB_SYMBOLS(QV_STB_POINTER)
#undef QV_STB_POINTER
};

// The library's functions, or null (said once on standard error) when it or
// one of them is missing.
const SStb* Stb();

}  // namespace qvstb
