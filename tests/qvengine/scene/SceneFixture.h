// What the scene tests share: a headless engine (device, engine start-up and
// the scene managers) in a fresh working directory, and pixel reading.
#pragma once

#include "qvengine/core/qvengine.h"
#include "qvengine/scene/CameraManager.h"
#include "qvengine/scene/EngineStartup.h"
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
  }

  void TearDown() override {
    qvengine::QVShutdownEngine();
    CoreTest::TearDown();
  }

  // The back buffer's pixel, 0x00RRGGBB.
  static DWORD ScreenPixel(int x, int y) { return Pixel(qvcore::BackBuffer(), x, y) & 0xFFFFFF; }
};

}  // namespace qvtest
