// The bundled demo's scene loaded into the engine: its figure stands straight
// at 0 ms and walks on its bones, each foot where the hips, thigh and shin
// keys put it, worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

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
  // The middle of a sole: the mean of the vertices on its side that are
  // lowest at 0 ms, when the hips are up by 0.02 and the legs straight.
  auto sole = [&](int ms, bool left) {
    SPoint sum{0, 0, 0};
    int n = 0;
    for (size_t i = 0; i < figure->RestVertices().size(); ++i) {
      const SPoint rest = ToFigure(figure->RestVertices()[i].position, 0);
      if (std::fabs(rest.y - 0.02) > 1e-4 || (rest.x > 0) != left) continue;
      const SPoint p = ToFigure(figure->RenderVertices()[i].position, ms);
      sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
      ++n;
    }
    EXPECT_EQ(n, 12) << "four corners, each on the sole and two sides";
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

}  // namespace
