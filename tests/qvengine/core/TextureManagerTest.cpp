// The texture manager: handles shared by file name, the size limit, the alpha
// image loader and binding to stages, on small images written per test.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "qvengine/core/texturemanager.h"
#include "tests/qvengine/CoreFixture.h"

using namespace qvcore;
using namespace qvcommon;
using namespace qvengine;
using namespace qvtest;

namespace {

// A 24-bit BMP of width x height whose every pixel is colour(x, y) (0xRRGGBB).
template <typename Colour>
void WriteBMP(const char* path, int width, int height, Colour colour) {
  // Rows are padded to a multiple of 4 bytes: width 3 gives 9 bytes, rounded up to 12. The file is
  // a 54-byte header (14 file plus 40 info) followed by the rows.
  int row = (width * 3 + 3) & ~3;
  std::vector<unsigned char> file(54 + static_cast<size_t>(row) * height);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
  file[0] = 'B';
  file[1] = 'M';
  // The file size goes at offset 2 and the pixel-data offset at 10. The info size, width and
  // height follow at 14, 18 and 22, then one plane at 26 and 24 bits at 28; the other header bytes
  // stay zero.
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  for (int y = 0; y < height; ++y) {
    // With a positive height the rows are stored bottom-up, so image row y lands at file row
    // height−1−y. Each pixel is stored as blue, green, red.
    unsigned char* p = &file[54 + static_cast<size_t>(height - 1 - y) * row];
    for (int x = 0; x < width; ++x, p += 3) {
      uint32_t c = colour(x, y);
      p[0] = c & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = (c >> 16) & 0xFF;
    }
  }
  FILE* f = std::fopen(path, "wb");
  // ASSERT_NE returns only from this void helper, not from the calling test, but the failure is
  // still recorded.
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

void WriteSolid(const char* path, int width, int height, uint32_t rgb) {
  WriteBMP(path, width, height, [rgb](int, int) { return rgb; });
}

// Copies level 0 row by row using the lock's pitch, since a locked row may be longer than width
// texels. A failed lock is recorded and gives an empty vector.
std::vector<DWORD> LockLevel0(IDirect3DTexture9* texture, UINT width, UINT height) {
  D3DLOCKED_RECT rect{};
  std::vector<DWORD> texels;
  EXPECT_EQ(texture->LockRect(0, &rect, nullptr, D3DLOCK_READONLY), S_OK);
  if (!rect.pBits) return texels;
  for (UINT y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(rect.pBits) + y * rect.Pitch);
    texels.insert(texels.end(), row, row + width);
  }
  texture->UnlockRect(0);
  return texels;
}

// Counts SetTexture calls only.
struct Listener : IQVDeviceListener {
  int textures = 0;
  void OnSetTexture(DWORD, IDirect3DBaseTexture9*) override { ++textures; }
};

class TextureManager : public CoreTest {
 protected:
  CTextureManager m_manager;
};

// After a.bmp is loaded its file is removed, yet LoadTexture and GetTextureHandle still give
// handle 0. "A.bmp" gets handle 1 because name matching is case-sensitive, and a null or unknown
// name gives -1.
TEST_F(TextureManager, OneNameOneHandleAndTheFileIsReadOnce) {
  WriteSolid("a.bmp", 4, 4, 0xFF0000);
  WriteSolid("A.bmp", 4, 4, 0x00FF00);
  int a = m_manager.CreateTextureFromFile("a.bmp");
  ASSERT_EQ(a, 0);
  std::filesystem::remove("a.bmp");  // a second load must not need the file
  EXPECT_EQ(m_manager.LoadTexture("a.bmp", false, -1, -1), a);
  EXPECT_EQ(m_manager.GetTextureHandle("a.bmp"), a);
  EXPECT_EQ(m_manager.CreateTextureFromFile("A.bmp"), 1) << "names differ in case: two textures";
  EXPECT_EQ(m_manager.GetTextureHandle(nullptr), -1);
  EXPECT_EQ(m_manager.GetTextureHandle("b.bmp"), -1);
}

// A 640x480 image becomes a 1024x512 texture with more than one mip level, each side rounded up to
// a power of two; the image size stays 640. With a limit of 256 both sides are capped at 256 with
// one level, while the image size still reads 640x480.
TEST_F(TextureManager, TexturesArePowersOfTwoAndTheLimitCapsThem) {
  WriteSolid("wide.bmp", 640, 480, 0x808080);
  int full = m_manager.CreateTextureFromFile("wide.bmp");
  ASSERT_GE(full, 0);
  EXPECT_EQ(m_manager.GetImageWidth(full), 640u);
  EXPECT_EQ(m_manager.GetTextureWidth(full), 1024u);
  EXPECT_EQ(m_manager.GetTextureHeight(full), 512u);
  EXPECT_GT(m_manager.GetTexture(full)->pTexture->GetLevelCount(), 1u) << "a full mip chain";

  CTextureManager limited;
  limited.SetSizeLimit(256);
  int capped = limited.LoadTexture("wide.bmp", false, -1, -1);
  ASSERT_GE(capped, 0);
  EXPECT_EQ(limited.GetTextureWidth(capped), 256u);
  EXPECT_EQ(limited.GetTextureHeight(capped), 256u);
  EXPECT_EQ(limited.GetImageWidth(capped), 640u);
  EXPECT_EQ(limited.GetImageHeight(capped), 480u);
  EXPECT_EQ(limited.GetTexture(capped)->pTexture->GetLevelCount(), 1u);
}

// The 3x5 colour image becomes a 4x8 A8R8G8B8 texture. The 7x2 alpha image is scaled to match and
// its red 0x80 becomes every texel's alpha. Texel 0 keeps red 0x10 and green 0x20 of pixel (0,0),
// 0x102030; the mask leaves out blue. A second call finds the texture by the colour name, even
// with a missing alpha file.
TEST_F(TextureManager, AlphaComesFromTheRedOfTheScaledAlphaImage) {
  WriteBMP("colour.bmp", 3, 5, [](int x, int y) { return static_cast<uint32_t>(0x102030 + x * 0x40 + y); });
  WriteBMP("alpha.bmp", 7, 2, [](int, int) { return 0x80FF00u; });  // red 128, other channels ignored
  int handle = m_manager.LoadTextureWithAlpha("colour.bmp", "alpha.bmp", -1, -1);
  ASSERT_GE(handle, 0);
  QVTexture* texture = m_manager.GetTexture(handle);
  EXPECT_STREQ(texture->cName, "colour.bmp");
  EXPECT_EQ(texture->SurfaceDesc.Width, 4u);
  EXPECT_EQ(texture->SurfaceDesc.Height, 8u);
  EXPECT_EQ(texture->SurfaceDesc.Format, D3DFMT_A8R8G8B8);
  std::vector<DWORD> texels = LockLevel0(texture->pTexture, 4, 8);
  ASSERT_EQ(texels.size(), 32u);
  for (DWORD t : texels) EXPECT_EQ(t >> 24, 128u) << std::hex << t;
  EXPECT_EQ(texels[0] & 0xFFFF00, 0x102000u) << "colour is kept";
  EXPECT_EQ(m_manager.LoadTextureWithAlpha("colour.bmp", "missing.bmp", -1, -1), handle);
}

// The file starts like a PNG but holds junk, so both loads fail with messages naming which file
// failed. A missing file also gives -1, but its error goes to the error log and the last error is
// reset to QV_OK. A failed alpha load leaves no colour texture behind.
TEST_F(TextureManager, BadFilesFailWithTheirMessages) {
  std::FILE* f = std::fopen("broken.png", "wb");
  std::fputs("\x89PNG\r\n\x1a\n not really", f);
  std::fclose(f);
  WriteSolid("colour.bmp", 2, 2, 0xFFFFFF);
  EXPECT_EQ(m_manager.CreateTextureFromFile("broken.png"), -1);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "TEXM: Loading texture from 'broken.png' failed!");
  EXPECT_EQ(m_manager.LoadTextureWithAlpha("colour.bmp", "broken.png", -1, -1), -1);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "TEXM: Loading alphamap from 'broken.png' failed!");
  QVResetLastError();
  EXPECT_EQ(m_manager.CreateTextureFromFile("missing.bmp"), -1);
  EXPECT_EQ(QVGetLastError(), QV_OK) << "printed to the error log and reset";
  EXPECT_EQ(m_manager.LoadTextureWithAlpha("colour.bmp", "missing.bmp", -1, -1), -1);
  EXPECT_EQ(m_manager.GetTextureHandle("colour.bmp"), -1) << "no colour texture without its alpha";
  QVCloseErrorLog();
  EXPECT_NE(ReadText("DizizeDa.log").find("missing.bmp"), std::string::npos);
}

TEST_F(TextureManager, InvalidHandlesAreReported) {
  // On an empty manager, each of -1, 0 and 5 gives null and a message carrying that handle.
  for (int handle : {-1, 0, 5}) {
    QVResetLastError();
    EXPECT_EQ(m_manager.GetTexture(handle), nullptr);
    char expected[128];
    std::snprintf(expected, sizeof expected, "Requested invalid texturehandle %d at texturemanager(461)", handle);
    EXPECT_STREQ(QVGetAdditionalErrorInformation(), expected);
  }
  // An unknown handle gives a width of 0, and x.bmp is never written, so the Ex load returns -1.
  EXPECT_EQ(m_manager.GetImageWidth(3), 0u);
  EXPECT_EQ(m_manager.CreateTextureFromFileEx("x.bmp", 1, 0), -1);
}

// The manager remembers the handle bound to each stage. The same handle twice binds once, and
// ResetStage forgets it so the next set binds again. Both -1 and the unknown handle 42 make one
// unbind call each, for four in all.
TEST_F(TextureManager, BindsAStageOnlyWhenTheHandleChanges) {
  WriteSolid("t.bmp", 2, 2, 0xFFFFFF);
  int handle = m_manager.CreateTextureFromFile("t.bmp");
  Listener listener;
  Device()->QVSetListener(&listener);
  m_manager.SetTexture(0, handle);
  m_manager.SetTexture(0, handle);
  EXPECT_EQ(listener.textures, 1);
  m_manager.ResetStage(0);
  m_manager.SetTexture(0, handle);
  EXPECT_EQ(listener.textures, 2);
  m_manager.SetTexture(0, -1);
  EXPECT_EQ(listener.textures, 3);
  m_manager.SetTexture(1, 42);  // rejected handle: unbinds, reads nothing
  EXPECT_EQ(listener.textures, 4);
  Device()->QVSetListener(nullptr);
}

TEST_F(TextureManager, MinusOneUnbindsATextureBoundPastTheManager) {
  WriteSolid("t.bmp", 2, 2, 0xFFFFFF);
  const int handle = m_manager.CreateTextureFromFile("t.bmp");
  IDirect3DTexture9* direct = QVCreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  ASSERT_NE(direct, nullptr);
  // Reads stage 0 and drops the reference GetTexture adds, keeping the pointer only for
  // comparison.
  auto Bound = [] {
    IDirect3DBaseTexture9* texture = nullptr;
    Device()->GetTexture(0, &texture);
    if (texture) texture->Release();
    return texture;
  };
  // Nothing bound yet, and a drawing that bound its own texture, as bitmaps do.
  for (int first : {-1, handle}) {
    m_manager.SetTexture(0, first);
    QVSetTexture(0, direct);
    m_manager.ResetStage(0);
    m_manager.SetTexture(0, -1);
    EXPECT_EQ(Bound(), nullptr) << first;
  }
  direct->Release();
}

// After Clear, handle 0 and its name are gone, and reloading the same file gives handle 1, not 0.
TEST_F(TextureManager, ClearedHandlesAreNeverReused) {
  WriteSolid("t.bmp", 2, 2, 0xFFFFFF);
  ASSERT_EQ(m_manager.CreateTextureFromFile("t.bmp"), 0);
  m_manager.Clear();
  EXPECT_EQ(m_manager.GetTexture(0), nullptr);
  EXPECT_EQ(m_manager.GetTextureHandle("t.bmp"), -1);
  EXPECT_EQ(m_manager.CreateTextureFromFile("t.bmp"), 1);
}

// The alpha image's red 0x40 gives alpha 64. Its quad covers pixels 0 to 31, with the −0.5 offset
// aligning texels to pixels. Blending gives white*64/255 + blue*191/255 ≈ red 0x40, green 0x40,
// blue 0xFF, within 2.
TEST_F(TextureManager, AlphaImageTextureBlendsOverTheBackground) {
  WriteSolid("white.bmp", 4, 4, 0xFFFFFF);
  WriteSolid("quarter.bmp", 4, 4, 0x404040);
  int handle = m_manager.LoadTextureWithAlpha("white.bmp", "quarter.bmp", -1, -1);
  ASSERT_GE(handle, 0);
  struct TexVertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
  };
  const TexVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {31.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                             {-0.5f, 31.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                             {31.5f, 31.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
  QVBeginRender(true);
  m_manager.SetTexture(0, handle);
  QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  QVSetTextureState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  QVSetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  ASSERT_EQ(QVDrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexVertex)), S_OK);
  QVEndRender(false);
  // White at alpha 64 over blue.
  EXPECT_TRUE(NearRGB(Pixel(BackBuffer(), 16, 16), 0x4040FF, 2));
}

}  // namespace
