// Engine start-up: the managers, the transforms and the projection that
// follows the viewport's aspect ratio.
#include <cmath>

#include "qvengine/core/qvengine.h"
#include "qvengine/scene/EngineStartup.h"
#include "tests/qvengine/CoreFixture.h"

using namespace qvengine;
using namespace qvtest;

namespace {

using Engine = CoreTest;

// The projection is expected from the 800x600 viewport with cot(0.4) as the vertical scale: _22 ≈
// 2.3652 and _11 is that divided by 4/3, ≈ 1.7739. _33 = 10000/9999 and _43 = −10000/9999 fit a
// left-handed perspective with near plane 1 and far plane 10000.
TEST_F(Engine, StartsWithManagersTransformsAndTheScreenProjection) {
  ASSERT_EQ(QVInitEngine(), 0);
  EXPECT_NE(g_pTextureManager, nullptr);
  const float c = std::cos(0.4f) / std::sin(0.4f);
  EXPECT_FLOAT_EQ(g_mtrxProjection._11, c / (800.0f / 600.0f));
  EXPECT_NEAR(g_mtrxProjection._11, 1.773917f, 1e-5f);
  EXPECT_NEAR(g_mtrxProjection._22, 2.365222f, 1e-5f);
  EXPECT_FLOAT_EQ(g_mtrxProjection._33, 10000.0f / 9999.0f);
  EXPECT_FLOAT_EQ(g_mtrxProjection._34, 1.0f);
  EXPECT_FLOAT_EQ(g_mtrxProjection._43, -10000.0f / 9999.0f);
  EXPECT_FLOAT_EQ(g_mtrxProjection._44, 0.0f);
  EXPECT_EQ(g_mtrxWorld, g_mtrxIdentity);
  EXPECT_EQ(g_mtrxIdentity._11 + g_mtrxIdentity._22 + g_mtrxIdentity._33 + g_mtrxIdentity._44, 4.0f);
  EXPECT_EQ(qvcore::QVGetViewport().width, 800);

  // The device holds what the globals say.
  D3DXMATRIX projection;
  // The device's projection is read back to check that the global and the device hold the same
  // matrix.
  qvcore::QVGetTransform(D3DTS_PROJECTION, projection);
  EXPECT_EQ(projection, g_mtrxProjection);

  // Shutdown clears the texture manager, and a second shutdown also returns 0.
  EXPECT_EQ(QVShutdownEngine(), 0);
  EXPECT_EQ(g_pTextureManager, nullptr);
  EXPECT_EQ(QVShutdownEngine(), 0);
}

TEST_F(Engine, SquareViewportGivesEqualScales) {
  ASSERT_EQ(QVInitEngine(), 0);
  // A 256x256 viewport has aspect 1, so the recomputed projection's _11 equals _22.
  QVSetViewport(0, 0, 256, 256);
  EXPECT_FLOAT_EQ(g_mtrxProjection._11, g_mtrxProjection._22);
  EXPECT_EQ(qvcore::QVGetViewport().height, 256);
  QVShutdownEngine();
}

}  // namespace
