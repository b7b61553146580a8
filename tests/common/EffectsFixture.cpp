// Picture files for the drawing tests.
#include "tests/common/EffectsFixture.h"

#include "platform/imagewrite/imagewrite.h"

// Repacks each ARGB pixel as R, G, B, A bytes and returns what QVWritePNG returns.
bool QVTestWritePNG(const char* name, int w, int h, const std::vector<DWORD>& argb) {
  std::vector<unsigned char> rgba(argb.size() * 4);
  for (size_t i = 0; i < argb.size(); ++i) {
    // Each cast keeps the shifted value's low byte: 0x80FF2000 becomes FF, 20, 00, 80.
    rgba[4 * i + 0] = static_cast<unsigned char>(argb[i] >> 16);
    rgba[4 * i + 1] = static_cast<unsigned char>(argb[i] >> 8);
    rgba[4 * i + 2] = static_cast<unsigned char>(argb[i]);
    rgba[4 * i + 3] = static_cast<unsigned char>(argb[i] >> 24);
  }
  // Rows are w * 4 bytes apart.
  return QVWritePNG(name, w, h, rgba.data(), w * 4);
}
