// The engine's managers: made by the start-up, ended by the shutdown in the
// player's order, with scene objects that outlive them.
#include <gtest/gtest.h>

#include <memory>

#include "qvengine/core/qvengine.h"
#include "qvengine/scene/CameraManager.h"
#include "qvengine/scene/EngineStartup.h"
#include "qvengine/scene/MaterialManager.h"
#include "qvengine/scene/ShadowManager.h"
#include "qvengine/scene/lightmanager.h"
#include "tests/qvengine/CoreFixture.h"
#include "tests/qvengine/scene/TestScene.h"

using namespace qvengine;

namespace {

using EngineManagers = qvtest::CoreTest;

TEST_F(EngineManagers, MadeByTheStartUpAndFreshAfterARestart) {
  ASSERT_EQ(QVInitEngine(), 0);
  ASSERT_NE(g_pTextureManager, nullptr);
  ASSERT_NE(g_pMaterialManager, nullptr);
  ASSERT_NE(g_pLightManager, nullptr);
  ASSERT_NE(g_pCameraManager, nullptr);
  ASSERT_NE(g_pShadowManager, nullptr);
  EXPECT_EQ(g_pMaterialManager->GetMaterialCount(), 1);  // "Standard"

  // A frame that fills every manager; the scene's meshes are ended last, as
  // the player ends its script objects after the engine and the core.
  auto scene = std::make_unique<qvtest::CTestScene>();
  scene->Render(500);
  EXPECT_EQ(g_pShadowManager->ShadowLights().size(), 1u);
  EXPECT_EQ(QVShutdownEngine(), 0);
  EXPECT_EQ(g_pTextureManager, nullptr);
  EXPECT_EQ(g_pMaterialManager, nullptr);
  EXPECT_EQ(g_pLightManager, nullptr);
  EXPECT_EQ(g_pCameraManager, nullptr);
  EXPECT_EQ(g_pShadowManager, nullptr);
  EXPECT_EQ(QVShutdownEngine(), 0);
  qvcore::QVShutdownCore();
  scene.reset();

  // A second start-up holds nothing of the first run.
  ASSERT_EQ(qvcore::QVInitCore(nullptr, 800, 600, false), 0);
  ASSERT_EQ(QVInitEngine(), 0);
  EXPECT_EQ(g_pMaterialManager->GetMaterialCount(), 1);
  EXPECT_EQ(g_pLightManager->GetLightCount(), 0);
  EXPECT_EQ(g_pCameraManager->GetCameraCount(), 0);
  EXPECT_TRUE(g_pShadowManager->ShadowLights().empty());
  EXPECT_EQ(QVShutdownEngine(), 0);
}

}  // namespace
