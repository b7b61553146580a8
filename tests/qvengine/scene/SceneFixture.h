// What the scene tests share: a headless engine (device, engine start-up and
// the scene managers) in a fresh working directory, and pixel reading.
#pragma once

#include "qvengine/core/qvengine.h"
#include "qvengine/scene/CameraManager.h"
#include "qvengine/scene/MaterialManager.h"
#include "qvengine/scene/ShadowManager.h"
#include "qvengine/scene/lightmanager.h"
#include "tests/qvengine/CoreFixture.h"

namespace qvtest {

class SceneTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_EQ(qvengine::QVInitEngine(), 0);
    // Managers the engine start-up does not make yet are made here.
    Ensure(qvengine::g_pMaterialManager);
    Ensure(qvengine::g_pLightManager);
    Ensure(qvengine::g_pCameraManager);
    Ensure(qvengine::g_pShadowManager);
  }

  void TearDown() override {
    qvengine::QVShutdownEngine();
    Drop(qvengine::g_pShadowManager);
    Drop(qvengine::g_pCameraManager);
    Drop(qvengine::g_pLightManager);
    Drop(qvengine::g_pMaterialManager);
    CoreTest::TearDown();
  }

  // The back buffer's pixel, 0x00RRGGBB.
  static DWORD ScreenPixel(int x, int y) { return Pixel(qvcore::BackBuffer(), x, y) & 0xFFFFFF; }

 private:
  template <typename T>
  static void Ensure(T*& manager) {
    if (!manager) manager = new T;
  }
  template <typename T>
  static void Drop(T*& manager) {
    delete manager;
    manager = nullptr;
  }
};

}  // namespace qvtest
