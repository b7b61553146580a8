// The D3DX math stand-in: layouts, conventions and the documented results the
// engine relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "platform/d3dxmath/d3dx9math.h"

namespace {

// Default absolute tolerance per component for the float comparisons below.
const float kEps = 1e-5f;

void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z, float eps = kEps) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

void ExpectNear(const D3DXQUATERNION& q, const D3DXQUATERNION& r, float eps = kEps) {
  EXPECT_NEAR(q.x, r.x, eps);
  EXPECT_NEAR(q.y, r.y, eps);
  EXPECT_NEAR(q.z, r.z, eps);
  EXPECT_NEAR(q.w, r.w, eps);
}

// TransformCoord treats v as a row vector with w = 1 and divides the result by its w; this matters
// only for the perspective matrix.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

// Wraps D3DXQuaternionRotationAxis so tests can write an axis and angle inline.
D3DXQUATERNION Axis(float x, float y, float z, float angle) {
  D3DXQUATERNION q;
  D3DXVECTOR3 axis(x, y, z);
  D3DXQuaternionRotationAxis(&q, &axis, angle);
  return q;
}

}  // namespace

TEST(D3DXMath, LayoutsAreTheD3DXOnes) {
  static_assert(sizeof(D3DXVECTOR2) == 8 && sizeof(D3DXVECTOR3) == 12 && sizeof(D3DXVECTOR4) == 16);
  static_assert(sizeof(D3DXQUATERNION) == 16 && sizeof(D3DXMATRIX) == 64);
  static_assert(offsetof(D3DXQUATERNION, w) == 12);
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 1, 2, 3);
  // The matrix converts to a pointer over its 16 floats in row-major order, so elements 12 to 14
  // are row 4.
  const float* f = m;
  EXPECT_EQ(f[12], 1.0f);  // row 4 holds the translation
  EXPECT_EQ(f[13], 2.0f);
  EXPECT_EQ(f[14], 3.0f);
  EXPECT_EQ(&m._41, &m.m[3][0]);
}

TEST(D3DXMath, NormalizeGivesUnitLengthAndZeroForZero) {
  D3DXVECTOR3 v(3, 0, 4), out;
  ExpectNear(*D3DXVec3Normalize(&out, &v), 0.6f, 0, 0.8f);
  D3DXVECTOR3 zero(0, 0, 0);
  out = D3DXVECTOR3(9, 9, 9);
  // A zero vector has no direction; the 9s must be overwritten with zeros rather than with the
  // NaNs a divide by zero would give.
  ExpectNear(*D3DXVec3Normalize(&out, &zero), 0, 0, 0);
  EXPECT_FALSE(std::isnan(out.x));
}

TEST(D3DXMath, ScaleRotateTranslateAppliesInThatOrderToRowVectors) {
  D3DXMATRIX s, r, t, srt;
  D3DXMatrixScaling(&s, 2, 2, 2);
  D3DXQUATERNION q = Axis(0, 0, 1, D3DX_PI / 2);
  D3DXMatrixRotationQuaternion(&r, &q);
  D3DXMatrixTranslation(&t, 1, 2, 3);
  // Row vectors multiply on the left, so v * S * R * T scales first and translates last.
  D3DXMatrixMultiply(&srt, &s, &r);
  D3DXMatrixMultiply(&srt, &srt, &t);
  // (1,0,0) -> scaled (2,0,0) -> a quarter turn about z (0,2,0) -> moved (1,4,3).
  ExpectNear(Transform(D3DXVECTOR3(1, 0, 0), srt), 1, 4, 3);
  // Left-handed: a positive angle about z turns x towards y, as RotationZ does.
  D3DXMATRIX rz;
  D3DXMatrixRotationZ(&rz, D3DX_PI / 2);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(((const float*)rz)[i], ((const float*)r)[i], kEps);
}

TEST(D3DXMath, AxisIsNormalisedForRotations) {
  // The axis (0,0,2) acts as (0,0,1): a quarter turn gives sin(pi/4) = cos(pi/4) = sqrt(0.5). A
  // zero angle gives the identity whatever the axis length.
  ExpectNear(Axis(0, 0, 2, D3DX_PI / 2), D3DXQUATERNION(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
  ExpectNear(Axis(0, 5, 0, 0), D3DXQUATERNION(0, 0, 0, 1));
}

TEST(D3DXMath, QuaternionProductIsFirstRotationThenSecond) {
  D3DXQUATERNION q1 = Axis(1, 0, 0, D3DX_PI / 2), q2 = Axis(0, 1, 0, D3DX_PI / 2), q;
  // The product must turn a vector as m1 followed by m2 does, a quarter turn about x and then one
  // about y; operator* must agree with the function.
  D3DXQuaternionMultiply(&q, &q1, &q2);
  D3DXMATRIX m1, m2, m12, mq;
  D3DXMatrixRotationQuaternion(&m1, &q1);
  D3DXMatrixRotationQuaternion(&m2, &q2);
  D3DXMatrixMultiply(&m12, &m1, &m2);
  D3DXMatrixRotationQuaternion(&mq, &q);
  D3DXVECTOR3 v(0.3f, -1.2f, 2.0f);
  D3DXVECTOR3 a = Transform(v, m12), b = Transform(v, mq);
  ExpectNear(a, b.x, b.y, b.z);
  ExpectNear(q1 * q2, q);
}

TEST(D3DXMath, SlerpTakesTheShorterArc) {
  D3DXQUATERNION id(0, 0, 0, 1), q90 = Axis(0, 0, 1, D3DX_PI / 2), out;
  D3DXQUATERNION flipped = -q90;  // the same rotation written the long way round
  // Halfway from the identity towards -q90 must flip one end and take the 45-degree way round, not
  // the 135-degree way.
  D3DXQuaternionSlerp(&out, &id, &flipped, 0.5f);
  D3DXQUATERNION q45 = Axis(0, 0, 1, D3DX_PI / 4);
  // Either sign is the same rotation; compare the rotation.
  if (out.w < 0) out = -out;
  ExpectNear(out, q45);
  D3DXQuaternionSlerp(&out, &id, &q90, 0.0f);
  ExpectNear(out, id);
  D3DXQuaternionSlerp(&out, &id, &q90, 1.0f);
  ExpectNear(out, q90);
  // Equal ends must return that end, rather than dividing by the sine of a zero angle.
  D3DXQuaternionSlerp(&out, &q90, &q90, 0.3f);
  ExpectNear(out, q90);
}

TEST(D3DXMath, RotationMatrixAndQuaternionRoundTrip) {
  // Angles near pi (3.0, -2.9 and 3.1 radians) leave w near zero, the hard case for recovering a
  // quaternion from a matrix; the identity covers the opposite extreme.
  D3DXQUATERNION cases[] = {Axis(1, 2, 3, 0.7f), Axis(0, 1, 0, 3.0f), Axis(1, 0, 0, -2.9f), Axis(0, 0, 1, 3.1f),
                            D3DXQUATERNION(0, 0, 0, 1)};
  for (const auto& q : cases) {
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    D3DXQUATERNION back;
    D3DXQuaternionRotationMatrix(&back, &m);
    // q and -q give the same matrix, so the sign is matched before comparing.
    if (D3DXQuaternionDot(&back, &q) < 0) back = -back;
    ExpectNear(back, q, 1e-4f);
  }
}

TEST(D3DXMath, InverseUndoesAMatrixAndRefusesASingularOne) {
  D3DXMATRIX m(2, 0.5f, 0, 0, -1, 3, 0.25f, 0, 0.5f, 0, 1.5f, 0, 10, -20, 5, 1), inv, product;
  float det = 0;
  // The determinant written through the second argument must equal the one computed on its own.
  ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
  EXPECT_NEAR(det, D3DXMatrixDeterminant(&m), 1e-4f);
  D3DXMatrixMultiply(&product, &m, &inv);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
  // Row 2 is twice row 1, so the determinant is 0; inversion must return null and leave the output
  // matrix as it was.
  D3DXMATRIX singular(1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1), untouched = inv;
  EXPECT_EQ(D3DXMatrixInverse(&inv, nullptr, &singular), nullptr);
  EXPECT_EQ(inv, untouched);
}

TEST(D3DXMath, LookAtPutsTheTargetAheadOnPositiveZ) {
  D3DXVECTOR3 eye(0, 3, -5), at(0, 3, 5), up(0, 1, 0);
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // The view moves the eye to the origin and looks along +z. The target 10 ahead lands at z 10,
  // and a point 1 right of and 1 above the eye lands at (1,1,0).
  ExpectNear(Transform(eye, view), 0, 0, 0);
  ExpectNear(Transform(at, view), 0, 0, 10);
  ExpectNear(Transform(D3DXVECTOR3(1, 4, -5), view), 1, 1, 0);
}

TEST(D3DXMath, PerspectiveMapsNearAndFarToDepthZeroAndOne) {
  D3DXMATRIX p;
  // A 45-degree field of view (pi/4 radians), a 4:3 aspect, a near plane at 1 and a far plane at
  // 200.
  D3DXMatrixPerspectiveFovLH(&p, 0.7853982f, 1.3333334f, 1, 200);
  EXPECT_NEAR(p._22, 1.0f / std::tan(0.7853982f / 2), 1e-5f);
  EXPECT_NEAR(p._11, p._22 / 1.3333334f, 1e-5f);
  // _34 = 1 copies view z into w and _44 = 0 drops the 1, so TransformCoord divides by depth.
  EXPECT_EQ(p._34, 1.0f);
  EXPECT_EQ(p._44, 0.0f);
  // Depth z maps to 200 * (z - 1) / (199 * z): 0 at the near plane and 1 at the far plane.
  EXPECT_NEAR(Transform(D3DXVECTOR3(0, 0, 1), p).z, 0.0f, 1e-6f);
  EXPECT_NEAR(Transform(D3DXVECTOR3(0, 0, 200), p).z, 1.0f, 1e-6f);
  // The top of the field of view at distance 10 maps to y = 1.
  EXPECT_NEAR(Transform(D3DXVECTOR3(0, 10 * std::tan(0.7853982f / 2), 10), p).y, 1.0f, 1e-5f);
}
