// "Scene", "SceneObj", "TargetCam" and "Light" driven by scripts over a small
// scene file: showing, the field of view, and moving what "get" selects.
#include <gtest/gtest.h>

#include <cmath>

#include "qvdemo/objects/scene/LightScriptObject.h"
#include "qvdemo/objects/scene/SceneObjScriptObject.h"
#include "qvdemo/objects/scene/SceneScriptObject.h"
#include "qvdemo/objects/scene/TargetCamScriptObject.h"
#include "qvengine/scene/CameraManager.h"
#include "qvengine/scene/ComplexModel.h"
#include "qvengine/scene/Mesh.h"
#include "qvengine/scene/lightmanager.h"
#include "tests/common/ScriptFixture.h"
#include "tests/qvengine/scene/3ddFixture.h"
#include "tests/qvengine/scene/TestScene.h"

using namespace qvengine;
using namespace qvtest;

namespace {

class SceneObjects : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // A red square of half size 2 facing a camera at (0, 0, -10), lit along +z.
    WriteFile("lit.3dd", [](C3ddWriter& w) {
      w.Begin(CHUNK_MATERIAL_LIST), w.U32(1);
      Material(w, "red", 0.8f, 0.2f, 0.1f);
      w.End();
      Node(w, "Square", 1, -1, [&] { Square(w, Translation(0, 0, 0), 0, 0, 2, 0, 0); });
      Node(w, "cam", 2, -1, [&] { Camera(w, D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(0, 0, 0)); });
      Node(w, "sun", 3, -1, [&] { Light(w, 1, 1, 1); });
    });
  }
  static DWORD Centre() { return BackPixel(400, 300) & 0xFFFFFF; }
};

TEST_F(SceneObjects, ShowDrawsFromItsTimeWithTheFieldOfViewSetFirst) {
  ASSERT_TRUE(RunScript(R"q3(
demo scenes
object world is Scene
world.load3dd lit.3dd
world.show
at ms 1000
world.newfov is 1.2
at ms 2000
world.hide
at ms 3000
world.show
world.hide
)q3")) << m_sError;
  auto* world = Object<CSceneScriptObject>("world");
  ASSERT_EQ(world->GetScene()->ComplexModels().size(), 1u);
  g_fFOV = 0.3f;
  PlayFrame(0);
  EXPECT_FLOAT_EQ(g_fFOV, 0.8f);
  const D3DCOLORVALUE diffuse = {0.8f, 0.2f, 0.1f, 1}, white = {1, 1, 1, 1};
  const D3DCOLORVALUE ambient = g_pLightManager->GetLight(world->GetScene()->LightList()[0])->LightData().Ambient;
  EXPECT_TRUE(NearRGB(Centre(), LitColor(diffuse, white, 1.0f, diffuse, ambient), 2));
  PlayFrame(1000);
  EXPECT_FLOAT_EQ(g_fFOV, 1.2f);
  EXPECT_FLOAT_EQ(world->m_fFov, 0.8f);  // the member stays
  PlayFrame(2000);
  EXPECT_EQ(Centre(), 0u);
  // "show" then "hide" at one time: nothing draws, no event is left running.
  PlayFrame(3000);
  EXPECT_EQ(Centre(), 0u);
  EXPECT_EQ(world->m_iRenderEvent, -1);
}

TEST_F(SceneObjects, SceneObjMovesWhatItGetsImmediatelyOrAtItsTime) {
  ASSERT_TRUE(RunScript(R"q3(
demo scenes
object world is Scene
object box is SceneObj
object eye is TargetCam
object lamp is Light
world.load3dd lit.3dd
world.show
box.get SQUARE from world
eye.get CAM from world
lamp.get Sun from world
box.setposition to "(1,2,3)"
lamp.setdiffuse to 16744448
set box.roty to 1
set box.rotz to 0
set box.rotangle to 90
at ms 1000
box.setposition to "(5,0,0)"
eye.settarget to "(0,1,0)"
at ms 2000
box.changetransform for 1000 ms
)q3")) << m_sError;
  auto* box = Object<CSceneObjScriptObject>("box");
  CScene* scene = Object<CSceneScriptObject>("world")->GetScene();
  CMesh* square = scene->ComplexModels()[0]->m_vMeshes[0];
  ASSERT_EQ(box->Selected(), square);
  // At once: the object's default position only; the transform stays.
  EXPECT_EQ(square->GetPositionDefault(), D3DXVECTOR3(1, 2, 3));
  EXPECT_FLOAT_EQ(box->Transform()._41, 0.0f);
  // The light's base diffuse from 0x00FF8000.
  auto* lamp = Object<CLightScriptObject>("lamp");
  EXPECT_EQ(lamp->m_ucColor[0][0], 255);
  EXPECT_EQ(lamp->m_ucColor[0][1], 128);
  CLight* sun = g_pLightManager->GetLight(scene->LightList()[0]);
  EXPECT_FLOAT_EQ(sun->BaseLight().Diffuse.g, 128 * 0.003921569f);

  // The scene (layer 128) draws before the scene objects (layer 255) act in
  // a frame: the next frame shows the change.
  PlayFrame(1000);
  PlayFrame(1010);
  // The transform goes before the object's own: (5, 0, 0) then (1, 2, 3).
  EXPECT_FLOAT_EQ(square->GetWorldMatrix()._41, 6.0f);
  EXPECT_FLOAT_EQ(square->GetWorldMatrix()._42, 2.0f);
  CCamera* cam = g_pCameraManager->GetCamera(scene->CameraList()[0]);
  EXPECT_EQ(cam->TargetOffset(), D3DXVECTOR3(0, 1, 0));

  // Inside the window the members make the transform: a quarter turn about y.
  PlayFrame(2000);
  const float half = std::sqrt(0.5f);
  EXPECT_NEAR(box->m_qRotation.y, half, 1e-6f);
  EXPECT_NEAR(box->m_qRotation.w, half, 1e-6f);
  EXPECT_NEAR(box->Transform()._13, -1.0f, 1e-6f);  // x turns to -z
}

// A second load destroys the objects of the first: a selection from before
// is dropped instead of being moved after it is gone.
TEST_F(SceneObjects, ASelectionEndsWhenItsSceneLoadsAgain) {
  ASSERT_TRUE(RunScript(R"q3(
demo scenes
object world is Scene
object box is SceneObj
world.load3dd lit.3dd
box.get square from world
world.load3dd lit.3dd
world.show
box.setposition to "(1,1,1)"
at ms 100
box.setposition to "(5,0,0)"
box.changetransform for 100 ms
)q3")) << m_sError;
  auto* box = Object<CSceneObjScriptObject>("box");
  EXPECT_EQ(box->Selected(), nullptr);
  PlayFrame(100);
  EXPECT_FLOAT_EQ(box->Transform()._41, 5.0f);
  CMesh* square = Object<CSceneScriptObject>("world")->GetScene()->ComplexModels()[0]->m_vMeshes[0];
  EXPECT_EQ(square->GetPositionDefault(), D3DXVECTOR3(0, 0, 0));
  EXPECT_FLOAT_EQ(square->GetWorldMatrix()._41, 0.0f);
}

// Values that make no picture are refused where a script gives them, with
// a script error naming the value; nothing of them reaches the scene.
TEST_F(SceneObjects, ValuesThatMakeNoPictureAreScriptErrors) {
  const struct {
    const char* call;
    const char* error;
  } cases[] = {
      {"world.newfov is 0", "a field of view of 0 radians makes no picture"},
      {"world.newfov is \"inf\"", "a field of view of inf radians"},
      {"world.newfov is 3.5", "a field of view of 3.5 radians"},
      {"world.addposkey at 100 with \"nan\" 0 0", "addposkey: the position (nan, 0, 0)"},
      {"world.addscalekey at 100 with 1 \"-inf\" 1", "addscalekey: the scale (1, -inf, 1)"},
      {"box.setposition to \"(nan,0,0)\"", "setposition: the position (nan, 0, 0)"},
      {"box.setscale to \"(1,1,inf)\"", "setscale: the scale (1, 1, inf)"},
      {"box.setrotation to axis \"(0,nan,0)\" angle 90", "setrotation: the axis (0, nan, 0)"},
      {"eye.settarget to \"(inf,0,0)\"", "settarget: the target (inf, 0, 0)"},
      {"lamp.setmultiplier to \"nan\"", "setmultiplier: the multiplier nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_FALSE(RunScript(std::string(R"q3(
demo scenes
object world is Scene
object box is SceneObj
object eye is TargetCam
object lamp is Light
world.load3dd lit.3dd
box.get square from world
eye.get cam from world
lamp.get sun from world
)q3") + c.call + "\n"));
    EXPECT_NE(m_sError.find(c.error), std::string::npos) << m_sError;
    CScene* scene = Object<CSceneScriptObject>("world")->GetScene();
    EXPECT_EQ(scene->GlobalPosTrack(), nullptr);
    EXPECT_EQ(scene->GlobalScaleTrack(), nullptr);
    EXPECT_EQ(scene->ComplexModels()[0]->m_vMeshes[0]->GetPositionDefault(), D3DXVECTOR3(0, 0, 0));
  }
}

// The lens the general functions set is checked when the scene applies it:
// a zero aspect leaves the projection as it was, and the error log says why.
TEST_F(SceneObjects, ALensThatMakesNoPictureLeavesTheProjection) {
  ASSERT_TRUE(RunScript(R"q3(
demo scenes
object world is Scene
world.load3dd lit.3dd
set world.aspect to 0
world.show
)q3")) << m_sError;
  g_fFOV = 0.3f;
  const D3DXMATRIX before = g_mtrxProjection;
  PlayFrame(0);
  EXPECT_FLOAT_EQ(g_fFOV, 0.3f);
  EXPECT_EQ(g_mtrxProjection, before);
  EXPECT_NE(ReadText("DizizeDa.log").find("a field of view of 0.8 radians with the aspect ratio 0 makes no picture"),
            std::string::npos);
}

}  // namespace
