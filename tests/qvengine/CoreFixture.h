// What the rendering-core tests share: a headless device started the way the
// player starts it, in a fresh working directory (the logs land there), with
// pre-transformed quads to draw and pixels to read back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"

#include "tests/common/TempFolder.h"

namespace qvtest {

struct ColorVertex {
  float x, y, z, rhw;
  DWORD color;
};
constexpr DWORD kColorFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Stage 0 passes the vertex colour through. Selecting argument 2 uses the
// device's default argument (CURRENT, the diffuse colour at stage 0), since a
// 0 (DIFFUSE) for argument 1 would not get past the cache's zero start.
inline void UseVertexColour() {
  qvcore::QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  qvcore::QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
}

// A quad covering whole pixels [x0, x1) x [y0, y1).
inline void DrawQuad(int x0, int y0, int x1, int y1, DWORD color, float z = 0.5f) {
  const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
  const ColorVertex quad[4] = {{l, t, z, 1, color}, {r, t, z, 1, color}, {l, b, z, 1, color}, {r, b, z, 1, color}};
  qvcore::QVSetFVF(kColorFVF);
  ASSERT_EQ(qvcore::QVDrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColorVertex)), S_OK);
}

inline std::vector<DWORD> ReadSurface(IDirect3DSurface9* surface, int width, int height) {
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
  EXPECT_EQ(qvcore::Device()->QVReadPixels(surface, pixels.data(), FALSE), S_OK);
  return pixels;
}

inline std::vector<DWORD> ReadTarget(const qvcore::QVRenderTarget* target) {
  if (!target->pTexture) return ReadSurface(target->pSurface, target->iWidth, target->iHeight);
  IDirect3DSurface9* level = nullptr;
  EXPECT_EQ(target->pTexture->GetSurfaceLevel(0, &level), S_OK);
  std::vector<DWORD> pixels = ReadSurface(level, target->iWidth, target->iHeight);
  level->Release();
  return pixels;
}

inline DWORD Pixel(const qvcore::QVRenderTarget* target, int x, int y) {
  return ReadTarget(target)[static_cast<size_t>(y) * target->iWidth + x];
}

// Colour channels within a tolerance, alpha ignored (the back buffer has none).
inline ::testing::AssertionResult NearRGB(DWORD actual, DWORD expected, int tolerance = 1) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (std::abs(a - e) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
  }
  return ::testing::AssertionSuccess();
}

inline std::string ReadText(const char* path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh working directory per test and a started core with the engine's
// default states.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    m_oldDir = fs::current_path();
    fs::current_path(m_dir);
    qvcommon::QVResetLastError();
    if (StartCore()) {
      ASSERT_EQ(qvcore::QVInitCore(nullptr, 800, 600, false), 0) << qvcommon::QVGetAdditionalErrorInformation();
      qvcore::QVSetDefaultStates();
    }
  }

  void TearDown() override {
    qvcore::QVShutdownCore();
    qvcommon::QVCloseDemoLog();
    qvcommon::QVCloseErrorLog();
    qvcommon::QVResetLastError();
    std::filesystem::current_path(m_oldDir);
  }

  virtual bool StartCore() const { return true; }

  static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

  std::filesystem::path m_oldDir;
  const CTempFolder m_Temp{"qvcore"};
  const std::filesystem::path m_dir = m_Temp.Path();
};

}  // namespace qvtest
