// The line renderer and the debug shapes, drawn headless: with identity view
// and projection, x and y from -1 to 1 span the 800 x 600 back buffer.
#include "qvengine/scene/LineRenderer.h"

#include "qvengine/core/DebugShapes.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/scene/EngineStartup.h"
#include "tests/qvengine/CoreFixture.h"

using namespace qvengine;
using namespace qvtest;

namespace {

// The centre of pixel column x or row y, in clip space.
float ClipX(int x) { return (x + 0.5f) / 400 - 1; }
// Rows count down from the top while clip y grows upward, so the sign flips: row 150 gives 1 -
// 150.5 / 300, about 0.498.
float ClipY(int y) { return 1 - (y + 0.5f) / 300; }

class LineRendering : public CoreTest {
 protected:
  // The engine starts after the core fixture, and the identity projection lets the vertex
  // positions in AddCross act directly as clip coordinates.
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_EQ(QVInitEngine(), 0);
    QVSetTransformProj(g_mtrxIdentity);
    UseVertexColour();
  }
  // Shutdown runs in the reverse order of SetUp, so the engine goes before the core fixture's
  // teardown.
  void TearDown() override {
    QVShutdownEngine();
    CoreTest::TearDown();
  }

  // A red line along row 150 and a green one down column 200.
  void AddCross(CLineRenderer& lines) {
    lines.AddVertex({-1, ClipY(150), 0.5f, 0xFFFF0000});
    lines.AddVertex({1, ClipY(150), 0.5f, 0xFFFF0000});
    lines.AddVertex({ClipX(200), -1, 0.5f, 0xFF00FF00});
    lines.AddVertex({ClipX(200), 1, 0.5f, 0xFF00FF00});
    // Each line joins two of the vertex indices added above: 0 to 1 is the red row, 2 to 3 the
    // green column.
    lines.AddLine({0, 1, {}});
    lines.AddLine({2, 3, {}});
  }

  // Render runs between the begin and end of a frame, its return code goes back through result,
  // and the back buffer is read once the frame has ended.
  std::vector<DWORD> Frame(CLineRenderer& lines, D3DXMATRIX* world, int* result) {
    qvcore::QVBeginRender(true);
    *result = lines.Render(world);
    qvcore::QVEndRender(false);
    return ReadTarget(qvcore::BackBuffer());
  }

  static DWORD At(const std::vector<DWORD>& pixels, int x, int y) { return pixels[(size_t)y * 800 + x]; }
};

TEST_F(LineRendering, LinesDrawUnlitInTheirVertexColours) {
  CLineRenderer lines;
  AddCross(lines);
  ASSERT_EQ(lines.CreateVBandIB(), 0);
  int result = -1;
  std::vector<DWORD> pixels = Frame(lines, nullptr, &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(NearRGB(At(pixels, 400, 150), 0xFF0000, 0));
  EXPECT_TRUE(NearRGB(At(pixels, 10, 150), 0xFF0000, 0));
  EXPECT_TRUE(NearRGB(At(pixels, 200, 450), 0x00FF00, 0));
  EXPECT_TRUE(NearRGB(At(pixels, 400, 152), 0x0000FF, 0)) << "the background beside the line";
  EXPECT_TRUE(NearRGB(At(pixels, 202, 450), 0x0000FF, 0));
  DWORD lighting = 0;
  qvcore::Device()->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, (DWORD)FALSE) << "lighting was off for the draw";
  EXPECT_EQ(g_mtrxWorld, g_mtrxIdentity);
}

TEST_F(LineRendering, GivenMatrixOrTheObjectsOwn) {
  CLineRenderer lines;
  AddCross(lines);
  ASSERT_EQ(lines.CreateVBandIB(), 0);
  // 100 pixels down and 200 to the right.
  D3DXMATRIX shift;
  // A clip-space shift of 0.5 across is 0.5 * 400 = 200 pixels, and -1/3 is 300 / 3 = 100 pixels
  // down, so the red row moves from 150 to 250 and the green column from 200 to 400.
  D3DXMatrixTranslation(&shift, 0.5f, -1.0f / 3, 0);
  int result = -1;
  std::vector<DWORD> pixels = Frame(lines, &shift, &result);
  EXPECT_TRUE(NearRGB(At(pixels, 300, 250), 0xFF0000, 0));
  EXPECT_TRUE(NearRGB(At(pixels, 300, 150), 0x0000FF, 0));
  EXPECT_TRUE(NearRGB(At(pixels, 400, 450), 0x00FF00, 0));
  EXPECT_TRUE(NearRGB(At(pixels, 200, 450), 0x0000FF, 0));

  // With no matrix given, Render uses the object's own transform after Animate(0), so the same
  // pixels light up as with the explicit shift.
  lines.SetPositionDefault(D3DXVECTOR3(0.5f, -1.0f / 3, 0));
  lines.Animate(0);
  pixels = Frame(lines, nullptr, &result);
  EXPECT_TRUE(NearRGB(At(pixels, 300, 250), 0xFF0000, 0));
  EXPECT_TRUE(NearRGB(At(pixels, 400, 450), 0x00FF00, 0));
}

TEST_F(LineRendering, NothingToDrawOrABrokenLineIsRefused) {
  CLineRenderer lines;
  lines.AddVertex({0, 0, 0, 0xFFFFFFFF});
  lines.AddVertex({1, 0, 0, 0xFFFFFFFF});
  // Two vertices but no lines: buffer creation fails, and Render on an object without buffers
  // returns 1.
  EXPECT_EQ(lines.CreateVBandIB(), 1) << "no lines";
  int result = -1;
  Frame(lines, nullptr, &result);
  EXPECT_EQ(result, 1);

  lines.AddLine({0, 1, {}});
  // The normal of a line from (0, 0, 0) to (1, 0, 0) comes out as (0, -1, 0); the reversed line
  // checked below gets (0, 1, 0).
  EXPECT_EQ(lines.GetLine(0).vNormal, D3DXVECTOR3(0, -1, 0));
  lines.AddLine({0, 2, {}});
  EXPECT_EQ(lines.LineCount(), 1) << "a line to a vertex that does not exist";
  lines.AddLine({1, 0, {}});
  lines.AddLine({0, 1, {}});
  const _sLine before = lines.GetLine(2);
  // SetLine with an index past the three lines and DelLine with a negative index both leave the
  // list as it was, which the count and the unchanged third line confirm.
  lines.SetLine(5, {1, 1, {}});
  lines.DelLine(-1);
  EXPECT_EQ(lines.LineCount(), 3);
  EXPECT_EQ(lines.GetLine(2).iFirst, before.iFirst);
  EXPECT_EQ(lines.GetLine(1).vNormal, D3DXVECTOR3(0, 1, 0));

  ASSERT_EQ(lines.CreateVBandIB(), 0);
  // Removing vertex 1 leaves lines naming index 1, so rebuilding the buffers fails and the earlier
  // buffers are not drawn either.
  lines.DelVertex(1);
  EXPECT_EQ(lines.CreateVBandIB(), 1) << "lines name a vertex that is gone";
  Frame(lines, nullptr, &result);
  EXPECT_EQ(result, 1) << "no buffers left to draw";
  lines.ClearData();
  EXPECT_EQ(lines.VertexCount() + lines.LineCount(), 0);
}

TEST_F(LineRendering, DebugCubeAndBoxCoverTheirCorners) {
  qvcore::QVSetRenderState(D3DRS_LIGHTING, FALSE);
  qvcore::QVBeginRender(true);
  // Pixels 200 to 600 across and 150 to 450 down.
  QVRenderDebuggingCube(D3DXVECTOR3(0, 0, 0.5f), 1, true);
  qvcore::QVEndRender(false);
  std::vector<DWORD> pixels = ReadTarget(qvcore::BackBuffer());
  EXPECT_TRUE(NearRGB(At(pixels, 400, 300), 0xFFFFFF, 0));
  EXPECT_TRUE(NearRGB(At(pixels, 205, 155), 0xFFFFFF, 0));
  EXPECT_TRUE(NearRGB(At(pixels, 195, 300), 0x0000FF, 0));
  EXPECT_TRUE(NearRGB(At(pixels, 400, 455), 0x0000FF, 0));
  IDirect3DVertexBuffer9* stream = nullptr;
  UINT offset = 0, stride = 0;
  qvcore::Device()->GetStreamSource(0, &stream, &offset, &stride);
  EXPECT_EQ(stream, nullptr) << "the freed buffer is not left bound";

  // The box from x 0 to 1 and y -1 to 0: the lower right quarter.
  _s3DBOX box{};
  // The 4 bit of i picks x 0 or 1, the 2 bit picks y 0 or -1 and the 1 bit picks depth 0.1 or 0.9,
  // so corner 7 is (1, 0, 0.9); x 0 to 1 spans pixels 400 to 800 and y -1 to 0 spans rows 300 to
  // 600.
  for (int i = 0; i < 8; ++i)
    box.vCorners[i] = D3DXVECTOR3(i & 4 ? 1.0f : 0.0f, i & 2 ? 0.0f : -1.0f, i & 1 ? 0.9f : 0.1f);
  qvcore::QVBeginRender(true);
  QVRenderDebuggingBox(&box);
  qvcore::QVEndRender(false);
  pixels = ReadTarget(qvcore::BackBuffer());
  EXPECT_TRUE(NearRGB(At(pixels, 600, 450), 0xFFFFFF, 0));
  EXPECT_TRUE(NearRGB(At(pixels, 795, 595), 0xFFFFFF, 0));
  EXPECT_TRUE(NearRGB(At(pixels, 395, 450), 0x0000FF, 0));
  EXPECT_TRUE(NearRGB(At(pixels, 600, 295), 0x0000FF, 0));
}

}  // namespace
