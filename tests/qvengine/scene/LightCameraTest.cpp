// Lights, cameras and their managers: handles, device light states, the
// light's device data and the camera's view.
#include <cmath>

#include "qvengine/scene/CameraManager.h"
#include "qvengine/scene/ShadowManager.h"
#include "qvengine/scene/lightmanager.h"
#include "tests/qvengine/scene/SceneFixture.h"

using namespace qvengine;
using namespace qvtest;

namespace {

using LightsAndCameras = SceneTest;

TEST_F(LightsAndCameras, CameraHandlesAndTheActiveCamera) {
  CCameraManager manager;
  EXPECT_EQ(manager.GetActiveCamData(), nullptr);
  // No camera: nothing is culled.
  _s3DBOX box{};
  TransformBox(&box, g_mtrxIdentity);
  EXPECT_TRUE(IsBoxInsideFrustum(&box, manager.GetActiveFrustum()));
  auto* first = new CCamera;
  auto* second = new CCamera;
  EXPECT_EQ(manager.RegisterCamera(first), 0);
  EXPECT_EQ(manager.RegisterCamera(second), 1);
  EXPECT_EQ(manager.GetCamera(2), nullptr);
  EXPECT_EQ(manager.GetCamera(-1), nullptr);
  EXPECT_EQ(manager.SetActiveCam(1), 0);
  EXPECT_EQ(manager.SetActiveCam(5), 1);
  EXPECT_EQ(manager.GetActiveCam(), 1);
  EXPECT_EQ(manager.GetActiveCamData(), second);
  EXPECT_EQ(manager.SetCamera(first, -1), 1);
  // Replacing a slot deletes the camera it held; the same camera in two slots
  // is deleted once (the sanitizer run checks both).
  EXPECT_EQ(manager.SetCamera(first, 1), 0);
  EXPECT_EQ(manager.SetCamera(new CCamera, 7), 0);
  EXPECT_EQ(manager.GetCameraCount(), 3);
  manager.SetActiveCamData(new CCamera);
  EXPECT_NE(manager.GetActiveCamData(), first);
}

TEST_F(LightsAndCameras, LightStatesReachTheDeviceOnlyWhenTheyChange) {
  CLightManager manager;
  auto* light = new CLight;
  EXPECT_EQ(manager.RegisterLight(light), 0);
  BOOL enabled = TRUE;
  EXPECT_EQ(qvcore::Device()->GetLightEnable(0, &enabled), D3D_OK);  // registered lights are set
  EXPECT_FALSE(enabled);
  EXPECT_EQ(manager.SetLightState(0, true), 0);
  EXPECT_EQ(manager.SetLightState(0, true), 0);
  manager.ExecuteLightStates();
  EXPECT_EQ(qvcore::Device()->GetLightEnable(0, &enabled), D3D_OK);
  EXPECT_TRUE(enabled);
  // Switched off behind the manager's back: the manager thinks it is on and
  // sends nothing again.
  qvcore::QVDisableLight(0);
  manager.ExecuteLightStates();
  qvcore::Device()->GetLightEnable(0, &enabled);
  EXPECT_FALSE(enabled);
  // The shadow manager hears of every light that is on, each time.
  EXPECT_EQ(g_pShadowManager->ShadowLights().size(), 2u);
  manager.DisableLights();
  manager.ExecuteLightStates();
  EXPECT_EQ(g_pShadowManager->ShadowLights().size(), 2u);

  struct {
    int (*call)(CLightManager&);
    const char* position;
  } bad[] = {
      {[](CLightManager& m) { return m.GetLight(1) ? 0 : 1; }, "File: 'lightmanager' Line: '153'"},
      {[](CLightManager& m) { return m.SetLightState(1, true); }, "File: 'lightmanager' Line: '189'"},
      {[](CLightManager& m) { return m.AnimateLight(0, 1); }, "File: 'lightmanager' Line: '247'"},
  };
  for (const auto& b : bad) {
    EXPECT_EQ(b.call(manager), 1);
    EXPECT_EQ(qvcommon::QVGetLastError(), qvcommon::QV_ERR_UNEXPECTED_VALUE);
    EXPECT_STREQ(qvcommon::QVGetAdditionalErrorInformation(), b.position);
    qvcommon::QVResetLastError();
  }
}

TEST_F(LightsAndCameras, LightKindsGiveDeviceTypesAndAZeroDirectionKeepsTheLastOne) {
  struct {
    unsigned char kind;
    D3DLIGHTTYPE type;
  } kinds[] = {{0, D3DLIGHT_POINT}, {1, D3DLIGHT_SPOT},        {2, D3DLIGHT_DIRECTIONAL},
               {3, D3DLIGHT_SPOT},  {4, D3DLIGHT_DIRECTIONAL}, {9, D3DLIGHT_DIRECTIONAL}};
  for (const auto& k : kinds) {
    CLight light;
    light.SetLightType(k.kind);
    light.Update(0);
    EXPECT_EQ(light.LightData().Type, k.type) << int(k.kind);
  }
  CLight light;
  light.SetLightType(QV_LIGHT_FREE_DIRECT);
  light.SetPositionDefault(D3DXVECTOR3(1, 2, 3));
  light.SetTargetDefault(D3DXVECTOR3(1, 2, 1));
  light.Update(0);
  EXPECT_EQ(light.LightData().Position.y, 2.0f);
  EXPECT_EQ(light.LightData().Direction.z, -1.0f);
  // The target moves onto the light: the device would refuse a zero direction.
  light.SetTargetDefault(D3DXVECTOR3(1, 2, 3));
  light.Update(0);
  EXPECT_EQ(light.LightData().Direction.z, -1.0f);
  EXPECT_EQ(qvcore::QVSetLight(3, light.LightData()), D3D_OK);
  CLightManager manager;
  EXPECT_EQ(manager.ActiveLight().Type, D3DLIGHT_DIRECTIONAL);  // no lights: a fresh one
  light.SetDiffuse(0.5f, 0.25f, 1, 1);
  EXPECT_EQ(light.BaseLight().Diffuse.g, 0.25f);
  EXPECT_EQ(light.LightData().Diffuse.g, 0.25f);
}

TEST_F(LightsAndCameras, CameraLooksFromItsPositionAtItsTarget) {
  CCamera camera;
  D3DXMATRIX pre;
  D3DXMatrixTranslation(&pre, 0, 0, -3);
  camera.SetForeignPREMatrix(&pre);
  camera.SetPositionDefault(D3DXVECTOR3(0, 0, -2));
  camera.SetTargetDefault(D3DXVECTOR3(4, 0, -7));
  camera.SetTargetOffset(D3DXVECTOR3(0, 0, 5));
  camera.Update(0);
  // Eye (0, 0, -5) (the PRE matrix's translation added), target (4, 0, -2).
  EXPECT_NEAR(camera.Direction().x, 0.8f, 1e-6f);
  EXPECT_NEAR(camera.Direction().z, 0.6f, 1e-6f);
  EXPECT_EQ(g_mtrxView, camera.ViewMatrix());
  D3DXVECTOR3 eye(0, 0, -5), inView;
  D3DXVec3TransformCoord(&inView, &eye, &g_mtrxView);
  EXPECT_NEAR(D3DXVec3Length(&inView), 0.0f, 1e-5f);
  // A target on the eye keeps the last direction instead of a view of NaNs.
  camera.SetTargetOffset(D3DXVECTOR3(0, 0, 0));
  camera.SetTargetDefault(D3DXVECTOR3(0, 0, -5));
  camera.Update(0);
  EXPECT_NEAR(camera.Direction().x, 0.8f, 1e-6f);
  EXPECT_FALSE(std::isnan(g_mtrxView._11));
  camera.SetForeignPREMatrix(nullptr);
}

}  // namespace
