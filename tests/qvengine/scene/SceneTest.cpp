// The scene: its clock, viewports and cameras, global keys, field of view,
// mesh replacement, and a loaded file drawn headless.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "qvengine/scene/ComplexModel.h"
#include "qvengine/scene/Mesh.h"
#include "qvengine/scene/scene.h"
#include "tests/qvengine/scene/3ddFixture.h"
#include "tests/qvengine/scene/SceneFixture.h"
#include "tests/qvengine/scene/TestScene.h"

using namespace qvengine;
using namespace qvtest;

namespace {

// A red square of half size 2 at the origin facing a camera at (0, 0, -10),
// lit by a white directional light along +z; a second square "spare" off to
// the side.
void WriteLitSquare() {
  WriteFile("lit.3dd", [](C3ddWriter& w) {
    w.Begin(CHUNK_MATERIAL_LIST), w.U32(1);
    Material(w, "red", 0.8f, 0.2f, 0.1f);
    w.End();
    Node(w, "square", 1, -1, [&] { Square(w, Translation(0, 0, 0), 0, 0, 2, 0, 0); });
    Node(w, "spare", 2, -1, [&] { Square(w, Translation(30, 0, 0), 30, 0, 1, 0, 0); });
    Node(w, "cam", 3, -1, [&] { Camera(w, D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(0, 0, 0)); });
    Node(w, "sun", 4, -1, [&] { Light(w, 1, 1, 1); });
  });
}

using Scene = SceneTest;

TEST_F(Scene, TheClockRunsAtItsVelocity) {
  CScene scene;
  scene.m_fVelocity = 2.0f;
  const int times[][2] = {{0, 0}, {100, 200}, {150, 300}};
  for (const auto& [demo, expected] : times) {
    scene.Render(demo);
    EXPECT_EQ(scene.GetCurTime(), expected) << demo;
  }
  scene.m_fVelocity = 0.0f;
  scene.Render(1000);
  EXPECT_EQ(scene.GetCurTime(), 300);
  EXPECT_EQ(scene.m_iLastTime, 1000);
  // Without cameras one line, once.
  scene.Render(1100);
  const std::string log = ReadText("DizizeDa.log");
  EXPECT_EQ(log.find("no cameras specified in scene"), log.rfind("no cameras specified in scene"));
}

TEST_F(Scene, DrawsALoadedFileLitThroughItsCamera) {
  WriteLitSquare();
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd("lit.3dd"), 0) << ReadText("DizizeDa.log");
  qvcore::QVSetBackgroundColor(0, 0, 0, 255);
  qvcore::QVBeginRender(true);
  scene.SetFOV(0.8f);
  scene.Render(0);
  qvcore::QVEndRender(false);
  CLight* sun = g_pLightManager->GetLight(scene.LightList()[0]);
  const D3DCOLORVALUE diffuse = {0.8f, 0.2f, 0.1f, 1}, white = {1, 1, 1, 1};
  // N.L = 1: the square faces the light.
  EXPECT_TRUE(NearRGB(ScreenPixel(400, 300), LitColor(diffuse, white, 1.0f, diffuse, sun->LightData().Ambient), 2));
  // The square spans 2 / 10 x cot(0.4) / aspect of the half width: x from
  // 400 - 400 x 0.3548 = 258 to 542; outside it the background.
  const float halfWidth = 400.0f * 0.2f * (std::cos(0.4f) / std::sin(0.4f)) / (4.0f / 3.0f);
  EXPECT_NE(ScreenPixel(400 - static_cast<int>(halfWidth) + 3, 300), 0u);
  EXPECT_EQ(ScreenPixel(400 - static_cast<int>(halfWidth) - 3, 300), 0u);

  // "square" replaced by "spare": the spare draws at the square's place and
  // the square itself not at all (same picture, since they match in size x 2).
  EXPECT_EQ(scene.ReplaceMeshWithMesh("square", "nothing"), 1);
  EXPECT_EQ(qvcommon::QVGetLastError(), qvcommon::QV_ERR_NULL_POINTER);
  qvcommon::QVResetLastError();
  ASSERT_EQ(scene.ReplaceMeshWithMesh("square", "spare"), 0);
  qvcore::QVBeginRender(true);
  scene.Render(0);
  qvcore::QVEndRender(false);
  EXPECT_NE(ScreenPixel(400, 300), 0u);
  // The spare (half size 1) now sits at the origin: x = 400 +- 0.5 x halfWidth.
  EXPECT_EQ(ScreenPixel(400 - static_cast<int>(halfWidth * 0.75f), 300), 0u);
}

TEST_F(Scene, ViewportsPickTheirCamerasAndBadOnesAreSkipped) {
  WriteLitSquare();
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd("lit.3dd"), 0);
  int add[6] = {0, 10, 20, 330, 260, 3};
  EXPECT_EQ(scene.AddNewViewPort(add), 0);
  ASSERT_EQ(scene.ViewPorts().size(), 2u);
  EXPECT_EQ(scene.ViewPorts()[1].Width, 320u);
  EXPECT_EQ(scene.ViewPorts()[1].Height, 240u);
  EXPECT_EQ(scene.ViewPortCameras()[1], 3);
  int change[6] = {7, 0, 0, 640, 480, -1};
  EXPECT_EQ(scene.ChangeViewPort(change), 1);
  change[0] = 0;
  EXPECT_EQ(scene.ChangeViewPort(change), 0);
  EXPECT_EQ(scene.ViewPorts()[0].Width, 640u);
  EXPECT_EQ(scene.ViewPortCameras()[0], -1);

  qvcore::QVBeginRender(true);
  scene.Render(0);
  qvcore::QVEndRender(false);
  const std::string log = ReadText("DizizeDa.log");
  EXPECT_NE(log.find("invalid camera-hdl of scene"), std::string::npos);
  // The viewport of camera -1 (the scene's camera 0) drew the whole target.
  EXPECT_NE(ScreenPixel(400, 300), 0u);
}

TEST_F(Scene, GlobalKeysScaleAndMoveEveryMeshAtThirtyEightTimesTheClock) {
  WriteLitSquare();
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd("lit.3dd"), 0);
  scene.AddGlobalScaleKey(1000, D3DXVECTOR3(2, 2, 2));
  scene.AddGlobalPosKey(1000, D3DXVECTOR3(0, 0, 50));
  ASSERT_EQ(scene.GlobalScaleTrack()->GetKeyCount(), 3);
  EXPECT_EQ(scene.GlobalScaleTrack()->GetKey(1)->m_iTime, 100);
  EXPECT_EQ(scene.GlobalScaleTrack()->GetKey(1)->m_Value, D3DXVECTOR3(1, 1, 1));
  scene.Render(0);
  scene.Render(10);  // scene time 10: the tracks at 380
  D3DXVECTOR3 scale, position;
  scene.GlobalScaleTrack()->Interpolate(&scale, 380);
  scene.GlobalPosTrack()->Interpolate(&position, 380);
  EXPECT_GT(scale.x, 1.0f);
  EXPECT_FLOAT_EQ(scene.GlobalMatrix()._11, scale.x);
  EXPECT_FLOAT_EQ(scene.GlobalMatrix()._43, position.z);
  // Every mesh carries it after its own transform.
  CMesh& spare = *scene.ComplexModels()[0]->m_vMeshes[1];
  EXPECT_FLOAT_EQ(spare.GetWorldMatrix()._41, 30.0f * scale.x);
  EXPECT_FLOAT_EQ(spare.GetWorldMatrix()._43, position.z);
}

TEST_F(Scene, FieldOfViewSetsTheProjectionWithTheScenesAspect) {
  CScene scene;
  EXPECT_EQ(scene.SetFOV(D3DX_PI / 2), 0);
  EXPECT_NEAR(g_mtrxProjection._11, 0.75f, 1e-6f);
  EXPECT_NEAR(g_mtrxProjection._22, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(g_mtrxProjection._43, -10000.0f / 9999.0f);
  EXPECT_FLOAT_EQ(g_fFOV, D3DX_PI / 2);
  D3DXMATRIX device;
  qvcore::QVGetTransform(D3DTS_PROJECTION, device);
  EXPECT_EQ(device, g_mtrxProjection);
}

}  // namespace
