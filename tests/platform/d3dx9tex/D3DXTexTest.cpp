// The D3DX image helpers on files made here: information, textures with
// D3DX's size and level rules, surfaces, and damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx9tex/d3dx9tex.h"
#include "platform/imagewrite/imagewrite.h"

#include "tests/common/TempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// RGBA pixels, top row first.
struct Picture {
  // Width and height in pixels; rgba holds w * h * 4 bytes in R, G, B, A order, so pixel (x, y)
  // starts at byte (y * w + x) * 4.
  int w, h;
  std::vector<unsigned char> rgba;
  // Packs pixel (x, y) the way a D3DFMT_A8R8G8B8 texel holds it, with alpha in the top byte and
  // blue in the bottom one; for example R 10, G 100, B 200, A 255 gives 0xFF0A64C8.
  DWORD Argb(int x, int y) const {
    const unsigned char* p = &rgba[((size_t)y * w + x) * 4];
    return ((DWORD)p[3] << 24) | ((DWORD)p[0] << 16) | ((DWORD)p[1] << 8) | p[2];
  }
};

// Red rises 40 per column, green rises 50 per row and blue stays 200, so neighbouring pixels
// differ in each test size. With bAlpha, alpha falls 30 per column from 255; otherwise every pixel
// is opaque. Values past 255 wrap through the unsigned char cast, so red at x = 7 is 280 mod 256 =
// 24.
Picture Gradient(int w, int h, bool bAlpha) {
  Picture p{w, h, std::vector<unsigned char>((size_t)w * h * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* q = &p.rgba[((size_t)y * w + x) * 4];
      q[0] = (unsigned char)(x * 40), q[1] = (unsigned char)(y * 50), q[2] = 200;
      q[3] = bAlpha ? (unsigned char)(255 - x * 30) : 255;
    }
  return p;
}

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector.
Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class D3DXTexTest : public ::testing::Test {
 protected:
  // Each test gets a fresh 16 x 16 windowed device; if the device cannot be made, the ASSERT stops
  // the test before its body runs.
  void SetUp() override {
    m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = 16;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    ASSERT_EQ(m_pD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &m_pDevice),
              D3D_OK);
  }
  // Releases the device before the Direct3D object that made it; either may still be null when
  // SetUp stopped early.
  void TearDown() override {
    if (m_pDevice) m_pDevice->Release();
    if (m_pD3D) m_pD3D->Release();
  }

  // Writes through the image writer into the temporary folder and reads the file back. Every call
  // reuses the same name, so the file holds only the latest picture. EXPECT rather than ASSERT
  // lets a failed write be reported while the test goes on with whatever bytes are read.
  Bytes Png(const Picture& p) {
    auto path = m_dir / "p.png";
    EXPECT_TRUE(QVWritePNG(path.c_str(), p.w, p.h, p.rgba.data(), p.w * 4));
    return ReadAll(path);
  }
  // Works like Png but writes JPEG at quality 100 from four-channel input; the format is lossy, so
  // callers compare its texels with a tolerance.
  Bytes Jpeg(const Picture& p) {
    auto path = m_dir / "p.jpg";
    EXPECT_TRUE(QVWriteJPEG(path.c_str(), p.w, p.h, 4, p.rgba.data(), 100));
    return ReadAll(path);
  }
  // 24-bit, rows bottom up and padded to four bytes.
  static Bytes Bmp(const Picture& p) {
    // Each row takes three bytes per pixel, rounded up to a multiple of four: for w = 5 that is 15
    // rounded to 16, so the file is 54 + 16 * 3 = 102 bytes.
    int rowBytes = (p.w * 3 + 3) & ~3;
    Bytes b(54 + (size_t)rowBytes * p.h, 0);
    // Stores v little-endian at byte offset at, as BMP header fields are stored.
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = (unsigned char)(v >> (8 * i));
    };
    // The file header holds the signature, the total size at offset 2 and the pixel-data offset 54
    // at offset 10. The 40-byte info header follows, with width at 18, height at 22, one plane at
    // 26 and 24 bits per pixel at 28. A positive height means rows are stored bottom up.
    b[0] = 'B', b[1] = 'M';
    put32(2, (uint32_t)b.size());
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)p.w);
    put32(22, (uint32_t)p.h);
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        // File row y holds picture row h - 1 - y, and each pixel is stored as blue, green, red,
        // with alpha dropped.
        const unsigned char* q = &p.rgba[((size_t)(p.h - 1 - y) * p.w + x) * 4];
        unsigned char* d = &b[54 + (size_t)y * rowBytes + x * 3];
        d[0] = q[2], d[1] = q[1], d[2] = q[0];
      }
    return b;
  }
  // Uncompressed 32-bit true colour, rows bottom up (the default origin).
  static Bytes Tga(const Picture& p) {
    // An 18-byte header followed by four bytes per pixel, with no row padding.
    Bytes b(18 + (size_t)p.w * p.h * 4, 0);
    // Image type 2 is uncompressed true colour; width and height follow as little-endian 16-bit
    // fields.
    b[2] = 2;
    b[12] = (unsigned char)p.w, b[13] = (unsigned char)(p.w >> 8);
    b[14] = (unsigned char)p.h, b[15] = (unsigned char)(p.h >> 8);
    // 32 bits per pixel; the descriptor declares 8 alpha bits and leaves the origin bit clear, so
    // rows run bottom up.
    b[16] = 32, b[17] = 8;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        const unsigned char* q = &p.rgba[((size_t)(p.h - 1 - y) * p.w + x) * 4];
        unsigned char* d = &b[18 + ((size_t)y * p.w + x) * 4];
        // Pixels are stored as blue, green, red, alpha, and file row y is picture row h - 1 - y.
        d[0] = q[2], d[1] = q[1], d[2] = q[0], d[3] = q[3];
      }
    return b;
  }

  // Uncompressed 8-bit greyscale, rows top down (origin bit set).
  static Bytes TgaGrey(int w, int h, const std::vector<unsigned char>& grey) {
    // Image type 3 is uncompressed greyscale. Only the low bytes of width and height are written,
    // so w and h must be below 256. With 8 bits per pixel and the top-origin descriptor, grey is
    // appended in reading order, one byte per pixel.
    Bytes b(18, 0);
    b[2] = 3;
    b[12] = (unsigned char)w, b[14] = (unsigned char)h;
    b[16] = 8, b[17] = 0x20;
    b.insert(b.end(), grey.begin(), grey.end());
    return b;
  }

  // Copies one mip level into a flat row-major vector, so callers read texel (x, y) at y * width +
  // x. Rows are stepped by Pitch, which can exceed width * 4. A failed lock returns an empty
  // vector. Reading DWORDs assumes a 32-bit format.
  static std::vector<DWORD> Level(IDirect3DTexture9* pTexture, UINT level) {
    D3DSURFACE_DESC d;
    pTexture->GetLevelDesc(level, &d);
    D3DLOCKED_RECT lr;
    std::vector<DWORD> out;
    if (FAILED(pTexture->LockRect(level, &lr, nullptr, D3DLOCK_READONLY))) return out;
    for (UINT y = 0; y < d.Height; ++y)
      for (UINT x = 0; x < d.Width; ++x) out.push_back(((DWORD*)((BYTE*)lr.pBits + y * lr.Pitch))[x]);
    pTexture->UnlockRect(level);
    return out;
  }

  // Members are built in declaration order, so the folder exists before m_dir asks for its path;
  // the two lines must keep this order.
  const qvtest::CTempFolder m_Temp{"d3dx9tex"};
  const std::filesystem::path m_dir = m_Temp.Path();
  IDirect3D9* m_pD3D = nullptr;
  IDirect3DDevice9* m_pDevice = nullptr;
};

// Compares the four bytes of two packed colours one by one and fails if any channel differs by
// more than tolerance. Near(0xFF808080, 0xFF7F8081, 1) holds, but the same pair fails at tolerance
// 0.
bool Near(DWORD a, DWORD b, int tolerance) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs((int)((a >> s) & 0xFF) - (int)((b >> s) & 0xFF)) > tolerance) return false;
  return true;
}

}  // namespace

// The same 5 x 3 gradient goes through each writer. The expected format follows whether the file
// carries alpha, which JPEG and the 24-bit BMP written here never do.
TEST_F(D3DXTexTest, ImageInformationNamesSizeFormatAndFileType) {
  Picture opaque = Gradient(5, 3, false), clear = Gradient(5, 3, true);
  struct {
    const char* pName;
    Bytes data;
    D3DFORMAT format;
    D3DXIMAGE_FILEFORMAT fileFormat;
  } cases[] = {{"png with alpha", Png(clear), D3DFMT_A8R8G8B8, D3DXIFF_PNG},
               {"jpeg", Jpeg(opaque), D3DFMT_X8R8G8B8, D3DXIFF_JPG},
               {"bmp", Bmp(opaque), D3DFMT_X8R8G8B8, D3DXIFF_BMP},
               {"tga with alpha", Tga(clear), D3DFMT_A8R8G8B8, D3DXIFF_TGA}};
  for (const auto& c : cases) {
    D3DXIMAGE_INFO info = {};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(c.data.data(), (UINT)c.data.size(), &info), D3D_OK) << c.pName;
    EXPECT_EQ(info.Width, 5u) << c.pName;
    EXPECT_EQ(info.Height, 3u) << c.pName;
    EXPECT_EQ(info.Format, c.format) << c.pName;
    EXPECT_EQ(info.ImageFileFormat, c.fileFormat) << c.pName;
    // A plain image file holds a single level, whatever its format.
    EXPECT_EQ(info.MipLevels, 1u);
  }
}

// Checks that decoding keeps the top row first and each channel in place, for formats that store
// rows in either order. A 4 x 4 image is already a power of two, so default sizing leaves it
// unscaled and each texel maps to one pixel.
TEST_F(D3DXTexTest, DecodedTexelsKeepRowOrderAndColours) {
  Picture p = Gradient(4, 4, true);
  Picture opaque = Gradient(4, 4, false);
  struct {
    const char* pName;
    Bytes data;
    const Picture* pExpected;
    int tolerance;
  } cases[] = {{"png", Png(p), &p, 0},
               {"tga", Tga(p), &p, 0},
               {"bmp", Bmp(opaque), &opaque, 0},
               {"jpeg", Jpeg(opaque), &opaque, 12}};
  for (const auto& c : cases) {
    IDirect3DTexture9* pTexture = nullptr;
    // Asking for one level in D3DFMT_A8R8G8B8 makes every texel comparable with Picture::Argb; BMP
    // and JPEG come out with opaque alpha, so they are checked against the opaque picture.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_pDevice, c.data.data(), (UINT)c.data.size(), D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 0, nullptr, nullptr, &pTexture),
              D3D_OK)
        << c.pName;
    auto texels = Level(pTexture, 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(Near(texels[(size_t)y * 4 + x], c.pExpected->Argb(x, y), c.tolerance))
            << c.pName << " at " << x << "," << y << ": " << std::hex << texels[(size_t)y * 4 + x];
    pTexture->Release();
  }
}

// Alpha images are greyscale files; their grey reaches red, green and blue.
TEST_F(D3DXTexTest, GreyscaleImagesLoadAsOpaqueGrey) {
  // The four greys run from 0 to 255 in even steps; 85 is 0x55, so that pixel should load as
  // 0xFF555555, with alpha made opaque.
  Bytes tga = TgaGrey(2, 2, {0, 85, 170, 255});
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(tga.data(), (UINT)tga.size(), &info), D3D_OK);
  EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
  IDirect3DTexture9* pTexture = nullptr;
  // D3DFMT_UNKNOWN keeps the file's own format, X8R8G8B8 as the info call reported. The scratch
  // pool is used so the format need not be supported by the device.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_pDevice, tga.data(), (UINT)tga.size(), D3DX_DEFAULT, D3DX_DEFAULT, 1,
                                                0, D3DFMT_UNKNOWN, D3DPOOL_SCRATCH, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                nullptr, nullptr, &pTexture),
            D3D_OK);
  auto texels = Level(pTexture, 0);
  EXPECT_EQ(texels, (std::vector<DWORD>{0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}));
  pTexture->Release();
}

TEST_F(D3DXTexTest, DefaultSizeIsTheNextPowerOfTwoWithAFullChain) {
  // A flat colour stays that colour through rescaling and every level.
  Picture p{5, 3, {}};
  // 5 * 3 = 15 pixels, all of one colour.
  for (int i = 0; i < 15; ++i) p.rgba.insert(p.rgba.end(), {10, 100, 200, 255});
  Bytes png = Png(p);
  IDirect3DTexture9* pTexture = nullptr;
  D3DXIMAGE_INFO info;
  // Default sizes round 5 x 3 up to 8 x 4. A default level count builds the chain down to 1 x 1,
  // each level halving both sides but never going below 1: 8x4, 4x2, 2x1, 1x1, which is four
  // levels. The returned info still describes the file, so its width is 5.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_pDevice, png.data(), (UINT)png.size(), D3DX_DEFAULT, D3DX_DEFAULT,
                                                D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                D3DX_DEFAULT, 0, &info, nullptr, &pTexture),
            D3D_OK);
  EXPECT_EQ(info.Width, 5u);
  ASSERT_EQ(pTexture->GetLevelCount(), 4u);
  const UINT sizes[4][2] = {{8, 4}, {4, 2}, {2, 1}, {1, 1}};
  for (UINT i = 0; i < 4; ++i) {
    D3DSURFACE_DESC d;
    pTexture->GetLevelDesc(i, &d);
    EXPECT_EQ(d.Width, sizes[i][0]);
    EXPECT_EQ(d.Height, sizes[i][1]);
    EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);  // the writer always stores alpha
    // 0xFF0A64C8 is the source colour as Argb packs it; a tolerance of 1 absorbs rounding from
    // rescaling and filtering.
    for (DWORD t : Level(pTexture, i)) EXPECT_TRUE(Near(t, 0xFF0A64C8, 1)) << std::hex << t;
  }
  pTexture->Release();

  // The short form makes the same texture.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemory(m_pDevice, png.data(), (UINT)png.size(), &pTexture), D3D_OK);
  // The short form uses the default size and the managed pool, so its top level is again 8 wide.
  D3DSURFACE_DESC d;
  pTexture->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 8u);
  EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
  pTexture->Release();
}

// A texel is white where x + y is odd, so (0,0) is black and (1,0) is white.
TEST_F(D3DXTexTest, FiltersRescaleAndMipLevelsAverage) {
  // A 1-pixel checker of black and white.
  Picture p{4, 4, {}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      unsigned char v = ((x + y) & 1) ? 255 : 0;
      p.rgba.insert(p.rgba.end(), {v, v, v, 255});
    }
  Bytes png = Png(p);
  IDirect3DTexture9* pTexture = nullptr;
  // Point sampling to 8 x 8 doubles each texel.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_pDevice, png.data(), (UINT)png.size(), 8, 8, 0, 0, D3DFMT_A8R8G8B8,
                                                D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_FILTER_BOX, 0, nullptr,
                                                nullptr, &pTexture),
            D3D_OK);
  // Point filtering makes each source texel cover a 2 x 2 block. So top[1] still comes from source
  // (0,0), top[2] from (1,0), top[8] (x 0, y 1) from (0,0) and top[16] (x 0, y 2) from (0,1).
  // MipLevels 0 asks for the full chain, built with the box filter.
  auto top = Level(pTexture, 0);
  EXPECT_EQ(top[0], 0xFF000000u);
  EXPECT_EQ(top[1], 0xFF000000u);
  EXPECT_EQ(top[2], 0xFFFFFFFFu);
  EXPECT_EQ(top[8], 0xFF000000u);
  EXPECT_EQ(top[16], 0xFFFFFFFFu);
  // Level 1 (4 x 4) is the checker again; level 2 (2 x 2) averages it.
  EXPECT_EQ(Level(pTexture, 1)[1], 0xFFFFFFFFu);
  // Level 2 boxes each 2 x 2 block of the level-1 checker, two black and two white texels, to
  // 127.5, which lands on 0x7F or 0x80 within a tolerance of 1.
  for (DWORD t : Level(pTexture, 2)) EXPECT_TRUE(Near(t, 0xFF808080, 1)) << std::hex << t;
  pTexture->Release();
}

TEST_F(D3DXTexTest, TexturesBeyondTheDeviceLimitAreSizedDown) {
  D3DCAPS9 caps;
  m_pDevice->GetDeviceCaps(&caps);
  // The image is one texel wider than the device allows. Default sizing may round that width up
  // further, and the loader must still bring it down to the cap.
  Picture p{(int)caps.MaxTextureWidth + 1, 2, {}};
  // Every byte is 255, giving opaque white.
  p.rgba.assign((size_t)p.w * p.h * 4, 255);
  Bytes png = Png(p);
  IDirect3DTexture9* pTexture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_pDevice, png.data(), (UINT)png.size(), D3DX_DEFAULT, D3DX_DEFAULT, 1,
                                                0, D3DFMT_UNKNOWN, D3DPOOL_SCRATCH, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                nullptr, nullptr, &pTexture),
            D3D_OK);
  D3DSURFACE_DESC d;
  pTexture->GetLevelDesc(0, &d);
  // Only the width crosses the cap; a height of 2 is already a power of two and stays as it is.
  EXPECT_EQ(d.Width, caps.MaxTextureWidth);
  EXPECT_EQ(d.Height, 2u);
  pTexture->Release();
}

TEST_F(D3DXTexTest, SurfacesLoadAtImageSizeWithOpaqueAlphaForImagesWithoutIt) {
  Picture p = Gradient(5, 3, false);
  Bytes bmp = Bmp(p);
  IDirect3DSurface9* pSurface = nullptr;
  // The surface has the image's size, so loading with null rectangles copies pixel for pixel
  // without rescaling.
  ASSERT_EQ(m_pDevice->CreateOffscreenPlainSurface(5, 3, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &pSurface, nullptr),
            D3D_OK);
  D3DXIMAGE_INFO info;
  // Null palette and rectangles mean the whole image into the whole surface; a colour key of 0
  // turns keying off.
  ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(pSurface, nullptr, nullptr, bmp.data(), (UINT)bmp.size(), nullptr,
                                            D3DX_DEFAULT, 0, &info),
            D3D_OK);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(pSurface->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // A 24-bit BMP has no alpha, so each texel must come out with alpha 0xFF, exactly as the opaque
  // gradient's Argb gives. Rows are stepped by Pitch.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(((DWORD*)((BYTE*)lr.pBits + y * lr.Pitch))[x], p.Argb(x, y));
  pSurface->UnlockRect();
  pSurface->Release();
}

TEST_F(D3DXTexTest, DamagedOrUnknownDataFailsWithInvalidData) {
  Bytes png = Png(Gradient(8, 8, true));
  // Keeps the first half of a valid PNG, so the header is whole but the pixel data is cut short.
  Bytes truncated(png.begin(), png.begin() + (long)png.size() / 2);
  Bytes garbage(64, 0x5A);
  // A GIF header with a few trailing bytes; sizeof also counts the string's terminating null.
  const char gif[] = "GIF89a\x02\x00\x02\x00\x00\x00\x00";
  // Just the DDS signature and four more bytes, far shorter than a DDS header.
  Bytes dds = {'D', 'D', 'S', ' ', 124, 0, 0, 0};
  Bytes badBmp = Bmp(Gradient(4, 4, false));
  badBmp[28] = 7;  // no such bit depth
  struct {
    const char* pName;
    Bytes data;
    bool bHeaderSound;  // only decoding the pixels finds the fault
  } cases[] = {{"truncated png", truncated, true},
               {"garbage", garbage, false},
               {"gif", Bytes(gif, gif + sizeof gif), false},
               {"dds", dds, false},
               {"bmp with a bad depth", badBmp, true}};
  // Both calls run on every case. Texture creation must fail with D3DXERR_INVALIDDATA and leave
  // the pointer null each time, while the info call must fail only where the header itself is
  // unreadable.
  for (const auto& c : cases) {
    D3DXIMAGE_INFO info;
    IDirect3DTexture9* pTexture = nullptr;
    HRESULT hrInfo = D3DXGetImageInfoFromFileInMemory(c.data.data(), (UINT)c.data.size(), &info);
    HRESULT hrTexture = D3DXCreateTextureFromFileInMemory(m_pDevice, c.data.data(), (UINT)c.data.size(), &pTexture);
    EXPECT_EQ(hrTexture, D3DXERR_INVALIDDATA) << c.pName;
    EXPECT_EQ(pTexture, nullptr) << c.pName;
    if (!c.bHeaderSound) {
      EXPECT_EQ(hrInfo, D3DXERR_INVALIDDATA) << c.pName;
    }
  }
  // A zero length with a null info pointer is rejected as a bad call, not as bad data.
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(png.data(), 0, nullptr), D3DERR_INVALIDCALL);
}
