// The key interpolators at, between and beyond keys, for each kind and the
// value types the engine and the script's fades use.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "qvcommon/InterpolateBezier.h"
#include "qvcommon/InterpolateLinear.h"
#include "qvcommon/InterpolateOverhauser.h"
#include "qvcommon/InterpolateTCB.h"

using namespace qvcommon;

namespace {

template <class I, class T>
T At(I& interpolator, int time) {
  T out{};
  EXPECT_EQ(interpolator.Interpolate(&out, time), &out);
  return out;
}

D3DXQUATERNION AxisAngle(float x, float y, float z, float angle) {
  D3DXQUATERNION q;
  D3DXVECTOR3 axis(x, y, z);
  D3DXQuaternionRotationAxis(&q, &axis, angle);
  return q;
}

}  // namespace

TEST(InterpolateLinear, FloatBetweenAndBeyondKeysInAnyOrder) {
  CInterpolateLinear<float> f;
  f.AddKey(0.0f, 0);
  f.AddKey(10.0f, 100);
  f.AddKey(0.0f, 200);
  struct {
    int time;
    float value;
  } cases[] = {{25, 2.5f}, {75, 7.5f},   {25, 2.5f},   {150, 5.0f}, {100, 10.0f},
               {0, 0.0f},  {-50, -5.0f}, {250, -5.0f}, {199, 0.1f}, {50, 5.0f}};
  for (const auto& c : cases) EXPECT_NEAR((At<CInterpolateLinear<float>, float>(f, c.time)), c.value, 1e-5f) << c.time;
}

TEST(InterpolateLinear, IntRoundsHalfUp) {
  CInterpolateLinear<int> i;
  i.AddKey(0, 0);
  i.AddKey(1, 3);
  EXPECT_EQ((At<CInterpolateLinear<int>, int>(i, 1)), 0);
  EXPECT_EQ((At<CInterpolateLinear<int>, int>(i, 2)), 1);
  EXPECT_EQ((At<CInterpolateLinear<int>, int>(i, 3)), 1);
  CInterpolateLinear<int> fade;  // a fade of a colour component down to 0
  fade.AddKey(255, 1000);
  fade.AddKey(0, 2000);
  EXPECT_EQ((At<CInterpolateLinear<int>, int>(fade, 1500)), 128);
  EXPECT_EQ((At<CInterpolateLinear<int>, int>(fade, 2000)), 0);
}

TEST(InterpolateLinear, VectorsAndMatricesComponentByComponent) {
  CInterpolateLinear<D3DXVECTOR2> v2;
  v2.AddKey(D3DXVECTOR2(0, 10), 0);
  v2.AddKey(D3DXVECTOR2(4, -10), 40);
  EXPECT_EQ((At<CInterpolateLinear<D3DXVECTOR2>, D3DXVECTOR2>(v2, 10)), D3DXVECTOR2(1, 5));

  CInterpolateLinear<D3DXVECTOR3> v3;
  v3.AddKey(D3DXVECTOR3(0, 0, 0), 0);
  v3.AddKey(D3DXVECTOR3(2, 4, 8), 10);
  v3.AddKey(D3DXVECTOR3(2, 4, 0), 20);
  EXPECT_EQ((At<CInterpolateLinear<D3DXVECTOR3>, D3DXVECTOR3>(v3, 15)), D3DXVECTOR3(2, 4, 4));
  EXPECT_EQ((At<CInterpolateLinear<D3DXVECTOR3>, D3DXVECTOR3>(v3, 5)), D3DXVECTOR3(1, 2, 4));

  CInterpolateLinear<D3DXMATRIX> m;
  D3DXMATRIX a, b;
  D3DXMatrixIdentity(&a);
  D3DXMatrixScaling(&b, 3, 3, 3);
  b._41 = 8;
  m.AddKey(a, 0);
  m.AddKey(b, 100);
  D3DXMATRIX half = At<CInterpolateLinear<D3DXMATRIX>, D3DXMATRIX>(m, 50);
  EXPECT_FLOAT_EQ(half._11, 2.0f);
  EXPECT_FLOAT_EQ(half._41, 4.0f);
  EXPECT_FLOAT_EQ(half._44, 1.0f);
}

TEST(InterpolateLinear, QuaternionsTurnAlongTheShorterArc) {
  CInterpolateLinear<D3DXQUATERNION> q;
  q.AddKey(D3DXQUATERNION(0, 0, 0, 1), 0);
  q.AddKey(AxisAngle(0, 1, 0, D3DX_PI / 2), 100);
  D3DXQUATERNION mid = At<CInterpolateLinear<D3DXQUATERNION>, D3DXQUATERNION>(q, 50);
  D3DXQUATERNION expected = AxisAngle(0, 1, 0, D3DX_PI / 4);
  EXPECT_NEAR(mid.y, expected.y, 1e-5f);
  EXPECT_NEAR(mid.w, expected.w, 1e-5f);
}

TEST(InterpolateLinear, ChangingAKeyOfTheCurrentSegmentTakesEffect) {
  CInterpolateLinear<float> f;
  f.AddKey(0.0f, 0);
  f.AddKey(10.0f, 100);
  EXPECT_FLOAT_EQ((At<CInterpolateLinear<float>, float>(f, 50)), 5.0f);
  f.SetKeyValue(1, 20.0f);
  EXPECT_FLOAT_EQ((At<CInterpolateLinear<float>, float>(f, 50)), 10.0f);
  f.SetKey(-3, 10.0f, 0);  // a negative index means the first key
  EXPECT_FLOAT_EQ((At<CInterpolateLinear<float>, float>(f, 50)), 15.0f);

  CInterpolateLinear<float> copy;
  copy = f;
  f.SetKeyValue(1, 0.0f);
  EXPECT_FLOAT_EQ((At<CInterpolateLinear<float>, float>(copy, 50)), 15.0f) << "copies own their keys";
}

TEST(InterpolateOverhauser, ParabolasThroughNeighbouringKeys) {
  CInterpolateOverhauser<float> f;
  f.AddKey(0.0f, 0);
  f.AddKey(10.0f, 10);
  EXPECT_FLOAT_EQ((At<CInterpolateOverhauser<float>, float>(f, 3)), 10.0f) << "two keys: the last value";
  f.AddKey(0.0f, 20);
  EXPECT_FLOAT_EQ((At<CInterpolateOverhauser<float>, float>(f, 5)), 7.5f);
  f.AddKey(10.0f, 30);
  // Parabola A through keys 0-2 is 0 + (t)(1 - 0.1 (t - 10)); parabola B
  // through keys 1-3 is 10 + (t - 10)(-1 + 0.1 (t - 20)). The first segment
  // follows A, the last B, the one between blends them by distance.
  struct {
    int time;
    float value;
  } cases[] = {
      {5, 7.5f},                         // A
      {10, 10.0f},                       // at a key
      {12, (8 * 9.6f + 2 * 6.4f) / 10},  // blend of A = 9.6 and B = 6.4
      {15, (5 * 7.5f + 5 * 2.5f) / 10},  // blend of A = 7.5 and B = 2.5
      {25, 2.5f},                        // B
      {40, 40.0f},                       // beyond the last key: B goes on
      {-5, -12.5f},                      // before the first key: A goes on
  };
  for (const auto& c : cases)
    EXPECT_NEAR((At<CInterpolateOverhauser<float>, float>(f, c.time)), c.value, 1e-5f) << c.time;
}

TEST(InterpolateOverhauser, IntAndVectorTracks) {
  CInterpolateOverhauser<int> i;
  i.AddKey(0, 0);
  i.AddKey(10, 10);
  i.AddKey(0, 20);
  EXPECT_EQ((At<CInterpolateOverhauser<int>, int>(i, 5)), 8) << "7.5 rounded";
  CInterpolateOverhauser<D3DXVECTOR3> v;
  v.AddKey(D3DXVECTOR3(0, 0, 1), 0);
  v.AddKey(D3DXVECTOR3(10, -10, 1), 10);
  v.AddKey(D3DXVECTOR3(0, 0, 1), 20);
  EXPECT_EQ((At<CInterpolateOverhauser<D3DXVECTOR3>, D3DXVECTOR3>(v, 5)), D3DXVECTOR3(7.5f, -7.5f, 1));
}

TEST(InterpolateBezier, ControlPointsShapeTheSegment) {
  CInterpolateBezier<float> f;
  f.AddKey(0.0f, 0.0f, 0.0f, 0);
  f.AddKey(1.0f, 1.0f, 1.0f, 100);
  EXPECT_FLOAT_EQ((At<CInterpolateBezier<float>, float>(f, 50)), 0.5f);
  EXPECT_FLOAT_EQ((At<CInterpolateBezier<float>, float>(f, 25)), 0.15625f);
  EXPECT_FLOAT_EQ((At<CInterpolateBezier<float>, float>(f, 100)), 1.0f);
  CInterpolateBezier<D3DXVECTOR3> v;
  v.AddKey(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), 0);
  v.AddKey(D3DXVECTOR3(1, 1, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(1, 1, 0), 10);
  // (1-u)^3 A + 3u(1-u)^2 Aout + 3u^2(1-u) Bin + u^3 B at u = 0.5.
  EXPECT_EQ((At<CInterpolateBezier<D3DXVECTOR3>, D3DXVECTOR3>(v, 5)), D3DXVECTOR3(0.875f, 0.125f, 0));
}

TEST(InterpolateTCB, TangentsFromTensionContinuityAndBias) {
  CInterpolateTCB<float> f;
  f.AddKey(0.0f, 0, 0, 0, 0, 0, 0);
  f.AddKey(10.0f, 0, 0, 0, 0, 0, 10);
  f.AddKey(0.0f, 0, 0, 0, 0, 0, 20);
  // u = 0.5: h1 = h2 = 0.5, h3 = 0.125, h4 = -0.125; key 0 leaves with 15, key 1 arrives flat.
  EXPECT_FLOAT_EQ((At<CInterpolateTCB<float>, float>(f, 5)), 5.0f + 0.125f * 15.0f);
  EXPECT_FLOAT_EQ((At<CInterpolateTCB<float>, float>(f, 10)), 10.0f);
  // Key 2 arrives with 1.5 * (0 - 10) - 0.25 * 0 = -15; key 1 leaves flat.
  EXPECT_FLOAT_EQ((At<CInterpolateTCB<float>, float>(f, 15)), 5.0f + 0.125f * 15.0f);

  CInterpolateTCB<float> tight;  // tension 1 everywhere: no tangents at all
  for (int k = 0; k < 3; ++k) tight.AddKey(k == 1 ? 10.0f : 0.0f, 1, 0, 0, 0, 0, k * 10);
  EXPECT_FLOAT_EQ((At<CInterpolateTCB<float>, float>(tight, 5)), 5.0f);
}

TEST(InterpolateTCB, InteriorOutgoingTangentUsesTheIncomingCoefficient) {
  // Continuity 0.5 on the middle key: k1 = 0.25, k2 = 0.75, k3 = 0.75.
  CInterpolateTCB<float> f;
  f.AddKey(0.0f, 0, 0, 0, 0, 0, 0);
  f.AddKey(10.0f, 0, 0.5f, 0, 0, 0, 10);
  f.AddKey(30.0f, 0, 0, 0, 0, 0, 20);
  f.AddKey(30.0f, 0, 0, 0, 0, 0, 30);
  // Key 1 leaves with 0.75 * 10 + 0.75 * 20 = 22.5; key 2 (interior, no
  // continuity) arrives with 0.5 * 20 + 0.5 * 0 = 10. At u = 0.5 between them:
  float expected = 0.5f * 10 + 0.5f * 30 + 0.125f * 22.5f - 0.125f * 10.0f;
  EXPECT_FLOAT_EQ((At<CInterpolateTCB<float>, float>(f, 15)), expected);
}

TEST(InterpolateTCB, EaseBendsTheSegmentParameter) {
  EXPECT_NEAR(CInterpolateTCB<float>::Ease(0.25f, 0.5f, 0.0f), 0.0833333f, 1e-6f);
  EXPECT_FLOAT_EQ(CInterpolateTCB<float>::Ease(0.3f, 0.0f, 0.0f), 0.3f);
  EXPECT_FLOAT_EQ(CInterpolateTCB<float>::Ease(1.0f, 0.5f, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(CInterpolateTCB<float>::Ease(0.5f, 1.0f, 1.0f), 0.5f) << "sums above 1 are scaled";
  // Outside the segment with no ease on that side: no division by zero.
  EXPECT_TRUE(std::isfinite(CInterpolateTCB<float>::Ease(-0.5f, 0.0f, 0.5f)));
  EXPECT_TRUE(std::isfinite(CInterpolateTCB<float>::Ease(1.5f, 0.5f, 0.0f)));
}

TEST(InterpolateTCB, VectorAndQuaternionTracksMeetTheirKeys) {
  CInterpolateTCB<D3DXVECTOR3> v;
  CInterpolateTCB<D3DXQUATERNION> q;
  for (int k = 0; k < 4; ++k) {
    v.AddKey(D3DXVECTOR3((float)k, (float)(k * k), 1), 0.2f, -0.3f, 0.4f, 0.1f, 0.1f, k * 100);
    q.AddKey(AxisAngle(0, 0, 1, 0.3f * k), 0, 0, 0, 0, 0, k * 100);
  }
  for (int k = 0; k < 4; ++k) {
    D3DXVECTOR3 at = At<CInterpolateTCB<D3DXVECTOR3>, D3DXVECTOR3>(v, k * 100);
    EXPECT_NEAR(at.x, (float)k, 1e-5f);
    EXPECT_NEAR(at.y, (float)(k * k), 1e-5f);
    D3DXQUATERNION r = At<CInterpolateTCB<D3DXQUATERNION>, D3DXQUATERNION>(q, k * 100),
                   e = AxisAngle(0, 0, 1, 0.3f * k);
    EXPECT_NEAR(r.z, e.z, 1e-5f);
    EXPECT_NEAR(r.w, e.w, 1e-5f);
  }
}

TEST(Interpolate, OneKeyGivesItsValueAtEveryTime) {
  CInterpolateLinear<float> l;
  CInterpolateOverhauser<float> o;
  CInterpolateBezier<float> b;
  CInterpolateTCB<float> t;
  CInterpolate<float>* all[] = {&l, &o, &b, &t};
  for (CInterpolate<float>* i : all) {
    i->AddKey(4.0f, 100);
    for (int time : {-100, 0, 100, 5000}) {
      float out = 0;
      i->Interpolate(&out, time);
      EXPECT_EQ(out, 4.0f) << time;
    }
  }
}

// Keys far apart in time or value: spans wider than an int are measured
// without overflow, and int results beyond the int range give its nearest end.
TEST(Interpolate, KeysAtTheEndsOfTheIntRange) {
  CInterpolateLinear<int> fade;
  fade.AddKey(-2000000000, 0);
  fade.AddKey(2000000000, 400);
  const struct { int time, value; } cases[] = {{200, 0}, {300, 1000000000}, {1000, INT_MAX}, {-1000, INT_MIN}};
  for (const auto& c : cases) EXPECT_EQ((At<CInterpolateLinear<int>, int>(fade, c.time)), c.value) << c.time;

  CInterpolateLinear<float> linear;
  CInterpolateTCB<float> tcb;
  CInterpolate<float>* wide[] = {&linear, &tcb};
  for (CInterpolate<float>* i : wide) {
    i->AddKey(0.0f, INT_MIN);
    i->AddKey(1.0f, INT_MAX);
    float out = 0;
    i->Interpolate(&out, 0);
    EXPECT_NEAR(out, 0.5f, 1e-6f);
  }

  // The blend of two parabolas between the middle keys: 1e9 and -1e9 weighed
  // half and half.
  CInterpolateOverhauser<int> wave;
  for (int k = 0; k < 4; ++k) wave.AddKey(k % 2 ? 2000000000 : -2000000000, k * 1000);
  EXPECT_EQ((At<CInterpolateOverhauser<int>, int>(wave, 1500)), 0);
}

// Between the middle keys of four, the two parabolas are weighed by
// distance and the sum divided as integers: (5 * 8 + 5 * 3) / 10 = 5.
TEST(InterpolateOverhauser, IntBetweenMiddleKeysBlendsTwoParabolas) {
  CInterpolateOverhauser<int> i;
  for (int k = 0; k < 4; ++k) i.AddKey(k % 2 ? 10 : 0, k * 10);
  EXPECT_EQ((At<CInterpolateOverhauser<int>, int>(i, 15)), 5);
}
