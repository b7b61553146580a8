// Geometry helpers: frustum planes from the device's transforms, box and
// point visibility, box transforms, quaternion helpers and ray-triangle tests,
// against values worked out by hand.
#include "qvengine/core/geometry.h"

#include <cmath>

#include "qvengine/core/qvengine.h"
#include "qvengine/scene/EngineStartup.h"
#include "tests/qvengine/CoreFixture.h"

using namespace qvengine;
using namespace qvtest;

namespace {

// Corners in the order the box record gives them.
void SetBox(_s3DBOX* box, float minX, float maxX, float minY, float maxY, float minZ, float maxZ) {
  *box = _s3DBOX{};
  box->fMinX = minX;
  box->fMaxX = maxX;
  box->fMinY = minY;
  box->fMaxY = maxY;
  box->fMinZ = minZ;
  box->fMaxZ = maxZ;
  // Bit 4 of the index picks max x, bit 2 max y and bit 1 max z. So corner 0 is the all-minimum
  // corner and corner 7 the all-maximum one, which the transform test reads.
  for (int i = 0; i < 8; ++i)
    box->vCorners[i] = D3DXVECTOR3(i & 4 ? maxX : minX, i & 2 ? maxY : minY, i & 1 ? maxZ : minZ);
}

// Only the world bounds; the box-visibility cases fill these on an otherwise zeroed box.
void SetWorldBounds(_s3DBOX* box, float minX, float maxX, float minY, float maxY, float minZ, float maxZ) {
  box->fWorldMinX = minX;
  box->fWorldMaxX = maxX;
  box->fWorldMinY = minY;
  box->fWorldMaxY = maxY;
  box->fWorldMinZ = minZ;
  box->fWorldMaxZ = maxZ;
}

// The engine's camera at the origin looking along +z: near 1, far 10000,
// 0.8 radians high, 4:3.
class Frustum : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The engine starts before ExtractFrustumPlanes, since the planes are taken from the
    // transforms the device holds at that moment.
    ASSERT_EQ(qvengine::QVInitEngine(), 0);
    ExtractFrustumPlanes(qvcore::Device(), &m_frustum);
  }
  void TearDown() override {
    qvengine::QVShutdownEngine();
    CoreTest::TearDown();
  }
  _sFrustum m_frustum;
};

TEST_F(Frustum, PlanesAreUnitLengthAndFaceInwards) {
  // Index 4 is the near plane and 5 the far one. The near plane 0x + 0y + 1z - 1 is positive past
  // z = 1; the far plane -z + 10000 is positive before z = 10000.
  const _sPlane& nearPlane = m_frustum.planes[4];
  EXPECT_NEAR(nearPlane.a, 0, 1e-6f);
  EXPECT_NEAR(nearPlane.c, 1, 1e-6f);
  EXPECT_NEAR(nearPlane.d, -1, 1e-5f);
  const _sPlane& farPlane = m_frustum.planes[5];
  EXPECT_NEAR(farPlane.c, -1, 1e-6f);
  EXPECT_NEAR(farPlane.d, 10000, 1);
  // The left plane leans by half the horizontal field of view, tan = 0.75 tan 0.4.
  const _sPlane& left = m_frustum.planes[0];
  // 1 / (tan 0.4 x 4/3) = 1 / 0.5637, about 1.774.
  EXPECT_NEAR(left.a / left.c, 1 / (std::tan(0.4f) * 4 / 3), 1e-4f);
  EXPECT_GT(left.a, 0);
  // Unit normals make a plane's value a signed distance, which the sphere test compares with the
  // radius.
  for (const _sPlane& p : m_frustum.planes) EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1, 1e-5f);
  const _sPlane& top = m_frustum.planes[2];
  EXPECT_LT(top.b, 0) << "top faces down";
}

// A box counts as visible unless it lies wholly outside one plane, so boxes straddling the near or
// far plane pass.
TEST_F(Frustum, BoxesPointsAndSpheres) {
  struct Case {
    const char* what;
    float minX, maxX, minY, maxY, minZ, maxZ;
    bool inside;
  } boxes[] = {
      {"ahead", -1, 1, -1, 1, 10, 12, true},
      {"wholly behind the near plane", -1, 1, -1, 1, -5, 0.5f, false},
      {"straddling the near plane", -1, 1, -1, 1, 0.5f, 2, true},
      {"left of the view", -100, -90, -1, 1, 10, 11, false},
      {"above the view", -1, 1, 50, 60, 10, 11, false},
      {"past the far plane", -1, 1, -1, 1, 10001, 10002, false},
      {"straddling the far plane", -1, 1, -1, 1, 9990, 10010, true},
  };
  for (const Case& c : boxes) {
    _s3DBOX box{};
    SetWorldBounds(&box, c.minX, c.maxX, c.minY, c.maxY, c.minZ, c.maxZ);
    EXPECT_EQ(IsBoxInsideFrustum(&box, &m_frustum), c.inside) << c.what;
  }

  EXPECT_TRUE(IsPointInsideFrustum(D3DXVECTOR3(0, 0, 10), &m_frustum));
  EXPECT_FALSE(IsPointInsideFrustum(D3DXVECTOR3(0, 0, -1), &m_frustum));
  // At z = 10 the view reaches x = 10 x 0.5637, about 5.6, so x = 20 is outside.
  EXPECT_FALSE(IsPointInsideFrustum(D3DXVECTOR3(20, 0, 10), &m_frustum));
  // 2 behind the near plane.
  EXPECT_TRUE(IsSphereInsideFrustum(D3DXVECTOR3(0, 0, -1), 3, &m_frustum));
  // A radius of 1.5 does not reach the near plane 2 away, so this sphere is outside.
  EXPECT_FALSE(IsSphereInsideFrustum(D3DXVECTOR3(0, 0, -1), 1.5f, &m_frustum));
}

// The corners lie at 10..11, yet the expected minima are 0: the world bounds start from the zeroed
// origin and are only widened by the corners.
TEST(Geometry, TransformedBoxBoundsAlwaysHoldTheOrigin) {
  _s3DBOX box;
  SetBox(&box, 10, 11, 10, 11, 10, 11);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(TransformBox(&box, identity), 0);
  EXPECT_EQ(box.fWorldMinX, 0);
  EXPECT_EQ(box.fWorldMaxX, 11);
  EXPECT_EQ(box.fWorldMinZ, 0);
  EXPECT_EQ(box.fWorldMaxZ, 11);

  // Turned 90 degrees about z and moved: x becomes y, y becomes -x.
  SetBox(&box, 1, 2, 3, 4, 5, 6);
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, D3DX_PI / 2);
  turn._41 = -10;
  // A row-vector 90-degree turn maps (x, y) to (-y, x), so corner (2, 4, 6) becomes (-4, 2, 6),
  // and -10 on x gives -14. The y bounds run from the origin's 0 to 2.
  TransformBox(&box, turn);
  EXPECT_NEAR(box.vTransformedCorners[7].x, -14, 1e-5f);  // max corner (2, 4, 6)
  EXPECT_NEAR(box.vTransformedCorners[7].y, 2, 1e-5f);
  EXPECT_NEAR(box.fWorldMinX, -14, 1e-5f);
  EXPECT_NEAR(box.fWorldMaxX, 0, 1e-5f);
  EXPECT_NEAR(box.fWorldMinY, 0, 1e-5f);
  EXPECT_NEAR(box.fWorldMaxY, 2, 1e-5f);
  EXPECT_NEAR(box.fWorldMaxZ, 6, 1e-5f);
}

TEST(Geometry, VectorTransformsIgnoreTheFourthColumn) {
  // Rows are (2,0,0,7), (0,3,0,7), (0,0,4,7), (1,2,3,9). (1,1,1) gives (2 + 1, 3 + 2, 4 + 3) = (3,
  // 5, 7), with the fourth column unused and no divide. The normal transform skips the translation
  // row.
  D3DXMATRIX m(2, 0, 0, 7, 0, 3, 0, 7, 0, 0, 4, 7, 1, 2, 3, 9);
  EXPECT_EQ(TransformD3DXVECTOR3(D3DXVECTOR3(1, 1, 1), m), D3DXVECTOR3(3, 5, 7));
  EXPECT_EQ(TransformD3DXVECTOR3Normal(D3DXVECTOR3(1, 1, 1), m), D3DXVECTOR3(2, 3, 4));
  D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6);
  // 1 x 4 + 2 x 5 + 3 x 6 = 32.
  EXPECT_EQ(xUtil_Punktprodukt(&a, &b), 32);
  EXPECT_EQ(xUtil_Vector(1, 2, 3), a);
}

TEST(Geometry, ColorsAndTolerance) {
  // Channels scale by 255 and truncate: 0.5 gives 127 = 0x7F, 2 gives 510 = 0x1FE, and 0.1 gives
  // 25 = 0x19.
  EXPECT_EQ(ColorFromFloat(1, 0.5f, 0), 0x00FF7F00u);
  EXPECT_EQ(ColorFromFloat(2, 0, 0.1f), 0x00FE0019u) << "510 keeps its low 8 bits";
  EXPECT_EQ(ColorFromFloat(1e20f, -1e20f, 0) & 0xFF000000u, 0u) << "huge values stay defined";
  // The tolerance of same lies between 5e-7 and 1e-5.
  EXPECT_TRUE(same(1.0f, 1.0000005f));
  EXPECT_FALSE(same(1.0f, 1.00001f));
  EXPECT_TRUE(same(-2.0f, -2.0f));
}

// Components are in x, y, z, w order; a D3DXQUATERNION is passed through its float-pointer
// conversion.
void ExpectQuat(const float* actual, float x, float y, float z, float w) {
  EXPECT_NEAR(actual[0], x, 1e-5f);
  EXPECT_NEAR(actual[1], y, 1e-5f);
  EXPECT_NEAR(actual[2], z, 1e-5f);
  EXPECT_NEAR(actual[3], w, 1e-5f);
}

TEST(Geometry, QuaternionProductsAndAxes) {
  const float i[4] = {1, 0, 0, 0}, j[4] = {0, 1, 0, 0};
  float r[4];
  // i x j = k and j x i = -k: the Hamilton product in x, y, z, w layout.
  QuatMul(r, i, j);
  ExpectQuat(r, 0, 0, 1, 0);
  QuatMul(r, j, i);
  ExpectQuat(r, 0, 0, -1, 0);

  const float h = std::sqrt(0.5f);
  // The axis of length 2 is normalised: pi/2 gives sin and cos of pi/4, that is h, with the z part
  // negated.
  AxisToQuat(r, D3DXVECTOR3(0, 0, 2), D3DX_PI / 2);
  ExpectQuat(r, 0, 0, -h, h);  // minus the angle
  D3DXQUATERNION q;
  // A zero axis is expected to give the identity.
  D3DXAxisToQuaternion(&q, D3DXVECTOR3(0, 0, 0), 1);
  ExpectQuat(q, 0, 0, 0, 1);

  float angle = 0;
  float turn[4] = {0, 0, std::sin(0.5f), std::cos(0.5f)};
  // A half-angle of 0.5 is a turn of 1, reported as -1, the same sign flip as AxisToQuat.
  QuatToAxis(D3DXVECTOR3(0, 0, 1), &angle, turn);
  EXPECT_NEAR(angle, -1, 1e-5f);
  // 1.0000001f is one float step above 1, beyond any cosine; the angle must still come out 0.
  float past[4] = {0, 0, 0, 1.0000001f};
  QuatToAxis(D3DXVECTOR3(0, 0, 1), &angle, past);
  EXPECT_EQ(angle, 0) << "w a rounding step past 1";
}

TEST(Geometry, SlerpEndsHalfwayAndOpposites) {
  const float h = std::sqrt(0.5f);
  const float q1[4] = {0, 0, 0, 1}, q2[4] = {0, 0, h, h}, other[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  float r[4];
  // t = 0 and t = 1 return the inputs. Halfway between the identity and 90 degrees about z is 45
  // degrees, (0, 0, sin pi/8, cos pi/8).
  Slerp(r, q1, q2, 0);
  ExpectQuat(r, 0, 0, 0, 1);
  Slerp(r, q1, q2, 1);
  ExpectQuat(r, 0, 0, h, h);
  Slerp(r, q2, other, 1);
  ExpectQuat(r, 0.5f, 0.5f, 0.5f, 0.5f);
  Slerp(r, q1, q2, 0.5f);
  ExpectQuat(r, 0, 0, std::sin(D3DX_PI / 8), std::cos(D3DX_PI / 8));
  // Opposite: through the quaternion perpendicular to q1.
  const float opposite[4] = {0, 0, 0, -1};
  Slerp(r, q1, opposite, 0.5f);
  ExpectQuat(r, 0, 0, -h, h);
}

TEST(Geometry, EulerAnglesFromRotations) {
  D3DXMATRIX m;
  float x, y, z;
  // A turn about y shows up in the first output and a turn about z in the third.
  D3DXMatrixRotationY(&m, 0.3f);
  GetEulerAngelsFromMatrix(&m, &x, &y, &z);
  EXPECT_NEAR(x, 0.3f, 1e-5f);
  EXPECT_NEAR(y, 0, 1e-5f);
  EXPECT_NEAR(z, 0, 1e-5f);
  D3DXMatrixRotationZ(&m, 0.2f);
  GetEulerAngelsFromMatrix(&m, &x, &y, &z);
  EXPECT_NEAR(x, 0, 1e-5f);
  EXPECT_NEAR(z, 0.2f, 1e-5f);
  // Gimbal lock: the first angle takes the whole turn.
  m = D3DXMATRIX(0, 0, -1.0000001f, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1);
  GetEulerAngelsFromMatrix(&m, &x, &y, &z);
  EXPECT_NEAR(x, D3DX_PI / 2, 1e-5f);
  EXPECT_EQ(y, 0);
  EXPECT_NEAR(z, D3DX_PI / 2, 1e-5f);
}

// The triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) faces +z.
TEST(Geometry, RayTriangleHitsAndMisses) {
  D3DXVECTOR3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  struct Case {
    const char* what;
    D3DXVECTOR3 origin, direction;
    bool hit;
  } cases[] = {
      {"from the front", {0.25f, 0.5f, 5}, {0, 0, -1}, true},
      {"at a corner", {1, 0, 2}, {0, 0, -1}, true},
      {"from behind", {0.25f, 0.5f, -5}, {0, 0, 1}, false},
      {"beside the hypotenuse", {0.6f, 0.6f, 5}, {0, 0, -1}, false},
      {"left of the triangle", {-0.1f, 0.5f, 5}, {0, 0, -1}, false},
      {"edge-on", {-1, 0.5f, 0}, {1, 0, 0}, false},
  };
  for (const Case& k : cases) {
    // Preset to -1 because a miss may leave t, u and v unwritten.
    float t = -1, u = -1, v = -1;
    // A ray through a corner counts as a hit, while a ray from behind and an edge-on ray miss.
    EXPECT_EQ(DoesRayIntersectTriangle(k.origin, k.direction, a, b, c, &t, &u, &v), k.hit) << k.what;
  }
  float t, u, v;
  // The direction has length 2, so t is in its units: 5 / 2 = 2.5. The hit point (0.25, 0.5, 0) =
  // a + 0.25(b - a) + 0.5(c - a) gives u and v.
  ASSERT_TRUE(DoesRayIntersectTriangle(D3DXVECTOR3(0.25f, 0.5f, 5), D3DXVECTOR3(0, 0, -2), a, b, c, &t, &u, &v));
  EXPECT_FLOAT_EQ(t, 2.5f);
  EXPECT_FLOAT_EQ(u, 0.25f);
  EXPECT_FLOAT_EQ(v, 0.5f);
}

}  // namespace
