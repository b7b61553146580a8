// The plasma drawn headless: its grid, layer fades, displacement and messages.
#include <cstring>
#include <fstream>

#include "qvfw/effects/plasma/Plasma.h"
#include "tests/common/EffectsFixture.h"

namespace {

using qvtest::EffectsTest;
using qvtest::NearRGB;

// Adds nothing to EffectsTest; the name only groups the plasma tests under one fixture.
class PlasmaTest : public EffectsTest {};

// Copies every vertex of one layer out through a read-only lock, where offset 0 and size 0 lock
// the whole buffer. The plasma must be initialised first, because the count comes from
// GetVertexCount and the layer's buffer is used without a check.
std::vector<QVPlasmaVertex> ReadLayer(const CPlasma& plasma, int layer) {
  std::vector<QVPlasmaVertex> v(static_cast<size_t>(plasma.GetVertexCount()));
  void* data = nullptr;
  IDirect3DVertexBuffer9* vb = plasma.GetVertexBuffer(layer);
  EXPECT_EQ(vb->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
  std::memcpy(v.data(), data, v.size() * sizeof(QVPlasmaVertex));
  vb->Unlock();
  return v;
}

// A renderable whose picture is a texture target the test fills.
class CTargetPicture : public IRenderable {
 public:
  // Keeps the target pointer without owning or releasing it.
  explicit CTargetPicture(qvcore::QVRenderTarget* target) : m_pTarget(target) {}
  void SetRenderTarget(qvcore::QVRenderTarget* target) override { m_pTarget = target; }
  qvcore::QVRenderTarget* GetRenderTarget() override { return m_pTarget; }
  qvcore::QVRenderTarget* m_pTarget;
};

TEST_F(PlasmaTest, ThreeLayersBuildTheGridWithTheirFades) {
  CPlasma plasma;
  EXPECT_EQ(plasma.GetLayerCount(), 0);
  plasma.Init(3);
  EXPECT_EQ(plasma.GetLayerCount(), 3);
  // A grid of 40 x 30 cells, one vertex every 20 pixels of 800 x 600: 41 x 31 = 1271 vertices and
  // 40 x 30 x 2 = 2400 triangles.
  EXPECT_EQ(plasma.GetVertexCount(), 1271);
  EXPECT_EQ(plasma.GetIndexCount() / 3, 2400);
  // The expected values step evenly from layer to layer: alpha falls by about 76 (255, 179, 102),
  // amplitude rises by 1.3 and frequency by 1.7.
  const DWORD alphas[3] = {255, 179, 102};
  const float amplitudes[3] = {4.0f, 5.3f, 6.6f}, frequencies[3] = {4.0f, 5.7f, 7.4f};
  for (int i = 0; i < 3; ++i) {
    const std::vector<QVPlasmaVertex> v = ReadLayer(plasma, i);
    // Vertex 100 stands for its whole layer; the alpha is the top byte of the ARGB colour.
    EXPECT_EQ(v[100].dwColor >> 24, alphas[i]) << i;
    EXPECT_FLOAT_EQ(plasma.GetAmplitude(i), amplitudes[i]);
    EXPECT_FLOAT_EQ(plasma.GetFrequency(i), frequencies[i]);
  }
  // Init again drops the changes back to the defaults.
  plasma.SetAmplitude(0, 9.0f);
  // Re-initialising with two layers puts layer 0 back to its default 4.0 and removes layer 2,
  // whose getter then answers -1.
  plasma.Init(2);
  EXPECT_FLOAT_EQ(plasma.GetAmplitude(0), 4.0f);
  EXPECT_EQ(plasma.GetAmplitude(2), -1.0f);
}

TEST_F(PlasmaTest, UpdateDisplacesTextureCoordinatesByDemoTime) {
  CPlasma plasma;
  plasma.Init(1);
  // Update reads this global demo time; 1000 ms drives the sines of the displacement.
  g_iDemoTime = 1000;
  plasma.Update();
  const std::vector<QVPlasmaVertex> v = ReadLayer(plasma, 0);
  // Row 15, column 20 of the 41-wide grid at 20 pixels apart is (400, 300).
  const QVPlasmaVertex& centre = v[15 * 41 + 20];  // (400, 300)
  // Only the texture coordinates move; the vertex stays on its grid place, and u and v are pixel
  // positions divided by 800 and 600.
  EXPECT_FLOAT_EQ(centre.x, 400.0f);
  EXPECT_FLOAT_EQ(centre.u, 418.0f / 800.0f);  // 400 + 20 sin(2)
  EXPECT_FLOAT_EQ(centre.v, 326.0f / 600.0f);  // 300 + 40 sin(7)
}

TEST_F(PlasmaTest, SettersOutOfRangeAreLoggedAndChangeNothing) {
  CPlasma plasma;
  plasma.Init(3);
  // Function 7, layer 5 and layer -1 are all out of range for three layers, so each call must log
  // a message and leave the layers unchanged.
  plasma.SetFunction(0, 7);
  plasma.SetAmplitude(5, 1.0f);
  plasma.SetFrequency(-1, 1.0f);
  // The log is closed before it is read, so the test sees everything written to it.
  qvcommon::QVCloseErrorLog();
  const std::string log = qvtest::ReadText("DizizeDa.log");
  EXPECT_NE(log.find("Tried to set unknown function for layer 0. Function # was 7.\nPlease refer to "
                     "qvplasmafunctions for possible #'s..."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Tried to set amplitude of layer 5, but layer 2 is the highest!!! Leaving function..."),
            std::string::npos);
  EXPECT_NE(log.find("Tried to set frequency of layer -1, but layer 2 is the highest!!!"), std::string::npos);
  // Layer 2 still holds its default 6.6 after the refused calls.
  EXPECT_FLOAT_EQ(plasma.GetAmplitude(2), 6.6f);
  // A layer count no buffer can hold builds nothing.
  plasma.Init(-4);
  EXPECT_EQ(plasma.GetLayerCount(), 0);
}

TEST_F(PlasmaTest, ATextureThatFailsToLoadSaysWhy) {
  CPlasma plasma;
  plasma.Init(1);
  // A file with a picture's extension but text inside, so loading fails while decoding rather than
  // while finding the file.
  std::ofstream("notes.jpg") << "no picture at all";
  struct {
    const char* pcFile;
    const char* pcWhy;
  } aCases[] = {
      {"notes.jpg", "CPlasma: the texture 'notes.jpg' could not be loaded: it is no picture of a known format"},
      {"gone.jpg", "Could not find file 'gone.jpg'"},
  };
  for (const auto& c : aCases) {
    try {
      plasma.SetTexture(0, c.pcFile);
      ADD_FAILURE() << c.pcFile << " loaded";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.pcWhy), std::string::npos) << e.what();
    }
    // Clears the error left by the failed load, so the next case starts without it.
    qvcommon::QVResetLastError();
  }
}

// The input's picture: a horizontal ramp, red = x * 255 / 799.
class PlasmaPictureTest : public PlasmaTest {
 protected:
  // Makes an 800 x 600 target with a texture and paints a left-to-right red ramp into it: x = 0
  // gives 0, x = 418 gives 133 and x = 799 gives 255.
  void SetUp() override {
    PlasmaTest::SetUp();
    const int id = qvcore::QVCreateRenderTarget(800, 600, false, true);
    ASSERT_GE(id, 1);
    m_pInput = qvcore::QVGetRenderTarget(id);
    std::vector<DWORD> ramp(800 * 600);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) ramp[static_cast<size_t>(y) * 800 + x] = 0xFF000000u | (x * 255 / 799) << 16;
    Fill(ramp);
  }
  // Copies the pixels row by row because the locked pitch may be wider than 800 x 4 bytes. It then
  // moves the filled level into the input target's texture with UpdateSurface and releases all
  // three objects.
  void Fill(const std::vector<DWORD>& pixels) {
    // Draw the ramp through a texture of the same size into the target.
    IDirect3DTexture9* tex = qvcore::QVCreateTexture(800, 600, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    D3DLOCKED_RECT rect;
    ASSERT_EQ(tex->LockRect(0, &rect, nullptr, 0), S_OK);
    for (int y = 0; y < 600; ++y)
      std::memcpy(static_cast<char*>(rect.pBits) + y * rect.Pitch, &pixels[static_cast<size_t>(y) * 800], 800 * 4);
    tex->UnlockRect(0);
    IDirect3DSurface9* src = nullptr;
    IDirect3DSurface9* dst = nullptr;
    tex->GetSurfaceLevel(0, &src);
    m_pInput->pTexture->GetSurfaceLevel(0, &dst);
    ASSERT_EQ(qvcore::Device()->UpdateSurface(src, nullptr, dst, nullptr), S_OK);
    src->Release();
    dst->Release();
    tex->Release();
  }
  qvcore::QVRenderTarget* m_pInput = nullptr;
};

TEST_F(PlasmaPictureTest, FirstLayerShowsTheInputAtTheDisplacedPlace) {
  CTargetPicture picture(m_pInput);
  CPlasma plasma;
  plasma.Init(1);
  plasma.SetInput(&picture);
  g_iDemoTime = 1000;
  Frame([&] { plasma.Render(); });
  // Pixel (400, 300) lies on a grid vertex that samples x = 418.
  const DWORD expected = static_cast<DWORD>(418 * 255 / 799) << 16;
  EXPECT_TRUE(NearRGB(BackPixel(400, 300), expected, 2)) << std::hex << BackPixel(400, 300);
  // Amplitude 0 samples each place itself.
  plasma.SetAmplitude(0, 0.0f);
  Frame([&] { plasma.Render(); });
  EXPECT_TRUE(NearRGB(BackPixel(200, 100), static_cast<DWORD>(200 * 255 / 799) << 16, 2));
}

}  // namespace
