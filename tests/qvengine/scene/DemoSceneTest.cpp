// The bundled demo's scene loaded into the engine: its figure stands straight
// at 0 ms and walks on its bones, each foot where the hips, thigh and shin
// keys put it, worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "qvengine/core/qvcore.h"
#include "qvengine/scene/ComplexModel.h"
#include "qvengine/scene/Mesh.h"
#include "qvengine/scene/scene.h"
#include "tests/qvengine/scene/SceneFixture.h"

using namespace qvengine;
namespace fs = std::filesystem;

namespace {

struct SPoint {
  double x, y, z;
};

const double kPi = 3.14159265358979323846;

// Where the figure stands: one lap of radius 3 in 16 s, starting 0.35 rad
// round y from +z and facing along its way (as the scene's maker builds it).
// Takes a world position of the player (z into the screen) to the figure's
// own space at time ms: feet on y = 0, facing +z.
SPoint ToFigure(const D3DXVECTOR3& world, int ms) {
  const double lead = 0.35, turn = 2 * kPi * ms / 16000.0, face = kPi / 2 + lead;
  // The file's z points out of the screen.
  double x = world.x, y = world.y, z = -world.z;
  // Undo the lap's turn about y, then the figure's place and facing.
  const double x1 = x * std::cos(turn) - z * std::sin(turn), z1 = x * std::sin(turn) + z * std::cos(turn);
  x = x1 - 3 * std::sin(lead), y -= -0.35, z = z1 - 3 * std::cos(lead);
  return {x * std::cos(face) - z * std::sin(face), y, x * std::sin(face) + z * std::cos(face)};
}

using DemoScene = qvtest::SceneTest;

TEST_F(DemoScene, TheFigureWalksOnItsBones) {
  const fs::path demo = fs::path(QV_SOURCE_DIR) / "examples/demo";
  for (const char* name : {"plasma.jpg", "floor.png", "floor-normals.png", "bumpshader.vsh"})
    fs::copy_file(demo / name, name);
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd((demo / "scene.3dd").c_str()), 0);
  CMesh* figure = nullptr;
  for (CComplexModel* m : scene.ComplexModels())
    for (CMesh* mesh : m->m_vMeshes)
      if (mesh->IsSkinned()) figure = mesh;
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->Bones().size(), 7u);
  auto frame = [&](int ms) {
    qvcore::QVBeginRender(true);
    scene.Render(ms);
    qvcore::QVEndRender(false);
  };
  // The middle of a sole: the mean of the distinct places of the vertices on
  // its side that are lowest at 0 ms, when the hips are up by 0.02 and the
  // legs straight (a flat sole: a ring round its centre).
  auto sole = [&](int ms, bool left) {
    const std::vector<VERTEX2TEX>& rest = figure->RestVertices();
    double lowest = 1e9;
    for (const VERTEX2TEX& v : rest)
      if ((ToFigure(v.position, 0).x > 0) == left) lowest = std::min(lowest, ToFigure(v.position, 0).y);
    EXPECT_NEAR(lowest, 0.02, 1e-4);
    SPoint sum{0, 0, 0};
    std::vector<D3DXVECTOR3> seen;
    for (size_t i = 0; i < rest.size(); ++i) {
      const SPoint r = ToFigure(rest[i].position, 0);
      if (std::fabs(r.y - lowest) > 1e-4 || (r.x > 0) != left) continue;
      if (std::find(seen.begin(), seen.end(), rest[i].position) != seen.end()) continue;
      seen.push_back(rest[i].position);
      const SPoint p = ToFigure(figure->RenderVertices()[i].position, ms);
      sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
    }
    const double n = static_cast<double>(seen.size());
    EXPECT_EQ(seen.size(), 17u) << "sixteen round the sole and its centre";
    return SPoint{sum.x / n, sum.y / n, sum.z / n};
  };
  auto expectNear = [](SPoint got, SPoint want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 2e-3) << what;
    EXPECT_NEAR(got.y, want.y, 2e-3) << what;
    EXPECT_NEAR(got.z, want.z, 2e-3) << what;
  };

  frame(0);
  expectNear(sole(0, true), {0.1, 0.02, 0.02}, "left sole at 0 ms");
  expectNear(sole(0, false), {-0.1, 0.02, 0.02}, "right sole at 0 ms");

  // 200 ms, a quarter of the 800 ms step: hips down to 0.53 (hip joints at
  // y 0.48), left thigh -0.45 rad about x and its shin bent 0.7 more, right
  // thigh +0.45 with a straight shin. Knee 0.24 below the hip, the sole's
  // middle (0, -0.26, 0.02) from the knee; x' = x, y' = y cos a - z sin a,
  // z' = y sin a + z cos a:
  //   left:  knee (0, -0.21610, 0.10440); sole from it at a = 0.25:
  //          (0, -0.25687, -0.04495)      -> (0.1, 0.00703, 0.05944)
  //   right: knee (0, -0.21610, -0.10440); sole from it at a = 0.45:
  //          (0, -0.24282, -0.09508)      -> (-0.1, 0.02108, -0.19947)
  frame(200);
  expectNear(sole(200, true), {0.1, 0.00703, 0.05944}, "left sole at 200 ms");
  expectNear(sole(200, false), {-0.1, 0.02108, -0.19947}, "right sole at 200 ms");
}

// Where the sun puts the shadow of the figure's chest on the floor, worked out
// from the scene's keys (file space: y up, z out of the screen):
// - the figure's feet go round a lap of radius 3 in 16 s from 0.35 rad, so at
//   time t they stand at 3 (sin a, cos a) with a = 0.35 + 2 pi t / 16 s, on
//   the floor's top at y = -0.4 + 0.05 = -0.35; its chest is 0.7 above them;
// - the sun's beam is -z turned 0.9 rad down about x, then -c about y with
//   c = 2 pi t / 16 s: d = (0.622 sin c, -0.783, -0.622 cos c) (0.622 = cos 0.9,
//   0.783 = sin 0.9);
// so the chest's shadow lies 0.7 / 0.783 x 0.622 = 0.556 along (sin c, -cos c)
// from the feet. The camera goes round with the figure, the sun the other way:
// near 7554 ms and 15554 ms (c = pi - 0.175, 2 pi - 0.175) the shadow points
// from the figure towards the middle, in view. At 7000 ms (c = 2.749,
// a = 3.099) that is (0.34, -2.48); at 15000 ms (c = 5.890, a = 6.240) it
// is (-0.34, 2.48). There the floor is darker with shadows on than off; half
// a unit behind the feet, on the sun's side, it is not. (The demo's script
// pulls the camera back; here a wide field of view brings the floor at the
// figure's feet into the picture.)
TEST_F(DemoScene, TheFiguresShadowFallsWhereTheSunPutsIt) {
  const fs::path demo = fs::path(QV_SOURCE_DIR) / "examples/demo";
  for (const char* name : {"plasma.jpg", "floor.png", "floor-normals.png", "bumpshader.vsh"})
    fs::copy_file(demo / name, name);
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd((demo / "scene.3dd").c_str()), 0);
  scene.SetFOV(1.6f);
  // The mean brightness of a 5 x 5 square round a floor point, drawn with or
  // without shadows at time ms.
  auto brightness = [&](int ms, double x, double z, bool shadows) {
    scene.SetCastShadows(shadows);
    qvcore::QVBeginRender(true);
    scene.Render(ms);
    qvcore::QVEndRender(false);
    D3DXMATRIX view, projection, both;
    qvcore::QVGetTransform(D3DTS_VIEW, view);
    qvcore::QVGetTransform(D3DTS_PROJECTION, projection);
    D3DXMatrixMultiply(&both, &view, &projection);
    const D3DXVECTOR3 point(static_cast<float>(x), -0.35f,
                            static_cast<float>(-z));  // the player's z runs into the screen
    D3DXVECTOR3 ndc;
    D3DXVec3TransformCoord(&ndc, &point, &both);
    const int px = static_cast<int>((ndc.x + 1) / 2 * 800), py = static_cast<int>((1 - ndc.y) / 2 * 600);
    EXPECT_TRUE(px >= 2 && px < 798 && py >= 2 && py < 598) << "floor point on screen at " << px << "," << py;
    const std::vector<DWORD> pixels = qvtest::ReadTarget(qvcore::BackBuffer());
    double sum = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const DWORD p = pixels[static_cast<size_t>(std::clamp(py + dy, 0, 599)) * 800 + std::clamp(px + dx, 0, 799)];
        sum += (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF);
      }
    return sum / 25;
  };
  for (const int ms : {7000, 15000}) {
    const double c = 2 * kPi * ms / 16000.0, a = 0.35 + c;
    const double feetX = 3 * std::sin(a), feetZ = 3 * std::cos(a), dirX = std::sin(c), dirZ = -std::cos(c);
    const double shadowX = feetX + 0.556 * dirX, shadowZ = feetZ + 0.556 * dirZ;
    const double litX = feetX - 0.5 * dirX, litZ = feetZ - 0.5 * dirZ;
    SCOPED_TRACE(testing::Message() << ms << " ms, shadow at " << shadowX << "," << shadowZ);
    const double shadowOn = brightness(ms, shadowX, shadowZ, true), shadowOff = brightness(ms, shadowX, shadowZ, false);
    EXPECT_GT(shadowOff, 60) << "the floor is lit";
    // The shadow quad lays black of alpha 95/255 over the floor: 63 % is left.
    EXPECT_NEAR(shadowOn / shadowOff, 0.63, 0.06);
    EXPECT_NEAR(brightness(ms, litX, litZ, true) / brightness(ms, litX, litZ, false), 1.0, 0.03);
  }
}

}  // namespace
