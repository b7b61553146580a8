// The object hierarchy: local transforms from defaults and tracks, world
// matrices through fathers, PRE and POST matrices, all against products
// worked out by hand.
#include "qvengine/scene/Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace qvengine;

namespace {

::testing::AssertionResult MatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(actual.m[r][c] - expected.m[r][c]) > tolerance)
        return ::testing::AssertionFailure()
               << "element " << r + 1 << c + 1 << " is " << actual.m[r][c] << ", not " << expected.m[r][c];
  return ::testing::AssertionSuccess();
}

D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

// A quaternion turning by angle about z.
D3DXQUATERNION AboutZ(float angle) { return D3DXQUATERNION(0, 0, std::sin(angle / 2), std::cos(angle / 2)); }

TEST(Object, StartsAsAnUnnamedIdentityRootWithoutChildren) {
  CObject object;
  EXPECT_STREQ(object.GetObjectName(), "");
  EXPECT_EQ(object.GetObjectType(), 0);
  EXPECT_EQ(object.GetFather(), nullptr);
  EXPECT_EQ(object.GetChildCount(), 0u);
  EXPECT_EQ(object.GetChild(0), nullptr);
  EXPECT_EQ(object.GetNodeID(), (short)0xFEFE);
  EXPECT_EQ(object.GetParentID(), -1);
  EXPECT_EQ(object.GetTargetDefault(), D3DXVECTOR3(0, 0, 1));
  EXPECT_TRUE(MatrixNear(*object.GetForeignPREMatrix(), Translation(0, 0, 0)));
  EXPECT_TRUE(MatrixNear(object.GetRenderMatrix(), Translation(0, 0, 0)));
}

TEST(Object, NamesAreCutToTwentyNineCharacters) {
  CObject object;
  object.SetObjectName("Box01");
  EXPECT_STREQ(object.GetName(), "Box01");
  const std::string longName(40, 'x');
  object.SetObjectName(longName.c_str());
  EXPECT_EQ(std::strlen(object.GetObjectName()), 29u);
}

// Both calls make the same link, so linking a child by both (as a loader
// may) lists it once; a second father takes it from the first one's list.
TEST(Object, ChildrenKeepTheOrderTheyWereLinkedInAndAreListedOnce) {
  CObject father, first, second, other;
  first.SetFather(&father);
  father.AddChild(&first);
  father.AddChild(&second);
  second.SetFather(&father);
  ASSERT_EQ(father.GetChildCount(), 2u);
  EXPECT_EQ(father.GetChild(0), &first);
  EXPECT_EQ(father.GetChild(1), &second);
  EXPECT_EQ(second.GetFather(), &father);
  EXPECT_EQ(father.GetChild(2), nullptr);

  other.AddChild(&first);
  EXPECT_EQ(first.GetFather(), &other);
  ASSERT_EQ(father.GetChildCount(), 1u);
  EXPECT_EQ(father.GetChild(0), &second);
  EXPECT_EQ(other.GetChildCount(), 1u);
}

// Without tracks and with untouched defaults the default matrix is used as it
// stands, shear included: world = child default x father default.
TEST(Object, DefaultMatricesMultiplyDownTheHierarchyShearIncluded) {
  const D3DXMATRIX shear(1, 0.5f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1);
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, 0.3f);
  turn._41 = 10;
  CObject father, child, sibling;
  child.SetFather(&father);
  sibling.SetFather(&father);
  father.SetMatrixDefault(turn);
  child.SetMatrixDefault(shear);
  sibling.SetMatrixDefault(Translation(0, 5, 0));
  EXPECT_EQ(father.Animate(0), 0);

  D3DXMATRIX expected;
  D3DXMatrixMultiply(&expected, &shear, &turn);
  EXPECT_TRUE(MatrixNear(child.GetWorldMatrix(), expected));
  EXPECT_TRUE(MatrixNear(child.GetRenderMatrix(), expected));
  EXPECT_TRUE(MatrixNear(father.GetWorldMatrix(), turn));
  // The sibling starts from the father's matrix too, not from its brother's.
  const D3DXMATRIX up = Translation(0, 5, 0);
  D3DXMatrixMultiply(&expected, &up, &turn);
  EXPECT_TRUE(MatrixNear(sibling.GetWorldMatrix(), expected));
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, &child.GetRenderMatrix(), &child.GetInverseRenderMatrix());
  EXPECT_TRUE(MatrixNear(product, Translation(0, 0, 0)));

  // A projective PRE matrix takes the general inverse.
  D3DXMATRIX projective = Translation(1, 2, 3);
  projective._14 = 0.5f;
  child.SetForeignPREMatrix(&projective);
  father.Animate(0);
  D3DXMatrixMultiply(&product, &child.GetRenderMatrix(), &child.GetInverseRenderMatrix());
  EXPECT_TRUE(MatrixNear(product, Translation(0, 0, 0)));
}

TEST(Object, MatrixDefaultGivesScalePositionAndRotation) {
  // S(2, 3, 4) x Rz(90 degrees) x T(1, 2, 3), row by row.
  const D3DXMATRIX m(0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1);
  D3DXMATRIX target = Translation(7, 8, 9);
  CObject object;
  object.SetDefaultForPosRotScaleTarget(m, target);
  EXPECT_EQ(object.GetScaleDefault(), D3DXVECTOR3(2, 3, 4));
  EXPECT_EQ(object.GetPositionDefault(), D3DXVECTOR3(1, 2, 3));
  EXPECT_EQ(object.GetTargetDefault(), D3DXVECTOR3(7, 8, 9));
  object.Animate(0);
  EXPECT_EQ(object.GetCurrentTarget(), D3DXVECTOR3(7, 8, 9));
}

// Changing one default makes the transform S x R x T of the defaults, so a
// sheared default matrix loses its shear.
TEST(Object, ChangedDefaultRebuildsTheTransformFromItsParts) {
  const D3DXMATRIX sheared(0, 2, 0, 0, -3, 0.5f, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1);
  CObject object;
  object.SetMatrixDefault(sheared);
  object.SetScaleDefault(D3DXVECTOR3(2, 3, 4));
  object.SetRotationDefault(AboutZ(D3DX_PI / 2));
  object.SetPositionDefault(D3DXVECTOR3(5, 6, 7));
  object.Animate(0);
  const D3DXMATRIX expected(0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1);
  EXPECT_TRUE(MatrixNear(object.GetWorldMatrix(), expected));
}

// Three keys at 100, 200 and 300 with x = 0, 10 and 40; every kind holds the
// first key before 100 and the last one after 300.
TEST(Object, PositionTrackOfEachKindIsClampedToItsKeys) {
  struct Case {
    const char* kind;
    int (*add)(CObject&, int, float);
    float midway;  // x at 150, worked out from each kind's formula
  };
  const Case cases[] = {
      {"linear", [](CObject& o, int t, float x) { return o.AddPositionKeyLinear(t, D3DXVECTOR3(x, 0, 0)); }, 5.0f},
      // 0 + 50 (0.1 + (150 - 200) 0.001)
      {"overhauser", [](CObject& o, int t, float x) { return o.AddPositionKeyOverhauser(t, D3DXVECTOR3(x, 0, 0)); },
       2.5f},
      // Control points on the keys: a smooth step, halfway at the middle.
      {"bezier",
       [](CObject& o, int t, float x) {
         const D3DXVECTOR3 v(x, 0, 0);
         return o.AddPositionKeyBezier(t, v, v, v);
       },
       5.0f},
      // Tangents 15 - 10 = 5 out of the first key and 0.5 x 10 + 0.5 x 30 = 20
      // into the second: 0.5 x 10 + 0.125 x 5 - 0.125 x 20.
      {"tcb", [](CObject& o, int t, float x) { return o.AddPositionKeyTCB(t, D3DXVECTOR3(x, 0, 0), 0, 0, 0, 0, 0); },
       3.125f},
  };
  for (const Case& c : cases) {
    CObject object;
    ASSERT_EQ(c.add(object, 100, 0), 0);
    ASSERT_EQ(c.add(object, 200, 10), 0);
    ASSERT_EQ(c.add(object, 300, 40), 0);
    EXPECT_TRUE(object.HasPositionTrack());
    const struct {
      int time;
      float x;
    } times[] = {{150, c.midway}, {50, 0}, {100, 0}, {300, 40}, {400, 40}, {200, 10}};
    for (const auto& at : times) {
      object.Animate(at.time);
      EXPECT_NEAR(object.GetWorldMatrix()._41, at.x, 1e-4f) << c.kind << " at " << at.time;
      EXPECT_NEAR(object.GetCurrentPosition().x, at.x, 1e-4f) << c.kind << " at " << at.time;
    }
  }
}

TEST(Object, ScaleRotationAndTargetTracksBuildTheirParts) {
  CObject object;
  object.AddScaleKeyLinear(0, D3DXVECTOR3(1, 1, 1));
  object.AddScaleKeyLinear(100, D3DXVECTOR3(3, 5, 7));
  object.AddRotationKeyLinear(0, AboutZ(0));
  object.AddRotationKeyLinear(100, AboutZ(D3DX_PI / 2));
  object.AddTargetKeyLinear(0, D3DXVECTOR3(0, 0, 0));
  object.AddTargetKeyLinear(100, D3DXVECTOR3(0, 0, 100));
  object.SetPositionDefault(D3DXVECTOR3(1, 2, 3));
  object.Animate(50);

  // S(2, 3, 4) x Rz(45 degrees) x T(1, 2, 3).
  const float h = std::sqrt(0.5f);
  const D3DXMATRIX expected(2 * h, 2 * h, 0, 0, -3 * h, 3 * h, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1);
  EXPECT_TRUE(MatrixNear(object.GetWorldMatrix(), expected));
  EXPECT_EQ(object.GetCurrentTarget(), D3DXVECTOR3(0, 0, 50));
}

TEST(Object, KeyOfAnotherKindIsRefused) {
  CObject object;
  ASSERT_EQ(object.AddPositionKeyTCB(0, D3DXVECTOR3(1, 0, 0), 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(object.AddPositionKeyLinear(100, D3DXVECTOR3(9, 0, 0)), 1);
  EXPECT_EQ(object.GetPositionTrackKind(), QV_TRACK_TCB);
  object.Animate(100);
  EXPECT_FLOAT_EQ(object.GetCurrentPosition().x, 1.0f) << "the refused key was not added";

  D3DXQUATERNION q = AboutZ(1);
  ASSERT_EQ(object.AddRotationKeyBezier(0, q, q, q), 0);
  EXPECT_EQ(object.AddRotationKeyTCBAddToLast(100, q, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(object.AddRotationKeyLinearAddToLast(100, q), 1);
  EXPECT_EQ(q, AboutZ(1)) << "a refused relative key leaves the caller's quaternion alone";
}

TEST(Object, RelativeRotationKeysComposeWithTheLastKey) {
  CObject object;
  D3DXQUATERNION q1 = AboutZ(0.5f), q2 = AboutZ(0.25f);
  ASSERT_EQ(object.AddRotationKeyLinearAddToLast(0, q1), 0);
  EXPECT_EQ(q1, AboutZ(0.5f)) << "the first key is stored as given";
  ASSERT_EQ(object.AddRotationKeyLinearAddToLast(100, q2), 0);
  D3DXQUATERNION composed;
  const D3DXQUATERNION first = AboutZ(0.5f), relative = AboutZ(0.25f);
  D3DXQuaternionMultiply(&composed, &first, &relative);
  EXPECT_EQ(q2, composed) << "the caller's variable receives the absolute rotation";

  object.Animate(100);
  D3DXMATRIX expected;
  D3DXMatrixRotationZ(&expected, 0.75f);
  EXPECT_TRUE(MatrixNear(object.GetWorldMatrix(), expected));

  CObject tcb;
  D3DXQUATERNION a = AboutZ(0.5f), b = AboutZ(0.25f);
  tcb.AddRotationKeyTCBAddToLast(0, a, 0, 0, 0, 0, 0);
  tcb.AddRotationKeyTCBAddToLast(100, b, 0, 0, 0, 0, 0);
  EXPECT_EQ(b, composed);
}

// Father at (1, 0, 0), child 2 along z from it; the matrix lifts by 10.
TEST(Object, PostActsOnTheSubtreeAndPreOnlyOnItsObject) {
  D3DXMATRIX lift = Translation(0, 10, 0);
  CObject father, child;
  father.AddChild(&child);
  father.SetMatrixDefault(Translation(1, 0, 0));
  child.SetMatrixDefault(Translation(0, 0, 2));

  father.SetForeignPOSTMatrix(&lift);
  EXPECT_EQ(father.GetForeignPOSTMatrix(), &lift);
  father.Animate(0);
  EXPECT_TRUE(MatrixNear(father.GetWorldMatrix(), Translation(1, 10, 0)));
  EXPECT_TRUE(MatrixNear(child.GetWorldMatrix(), Translation(1, 10, 2)));

  father.SetForeignPOSTMatrix(nullptr);
  father.SetForeignPREMatrix(&lift);
  father.Animate(0);
  EXPECT_TRUE(MatrixNear(father.GetWorldMatrix(), Translation(1, 10, 0)));
  EXPECT_TRUE(MatrixNear(child.GetWorldMatrix(), Translation(1, 0, 2)));

  // PRE acts before the local transform: a PRE turn of 90 degrees about z
  // turns the lift-free father's axes, not its position.
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, D3DX_PI / 2);
  father.SetForeignPREMatrix(&turn);
  father.Animate(0);
  D3DXMATRIX expected = turn;
  expected._41 = 1;
  EXPECT_TRUE(MatrixNear(father.GetWorldMatrix(), expected));
  // The caller's matrix is read at every animation.
  D3DXMatrixIdentity(&turn);
  father.Animate(0);
  EXPECT_TRUE(MatrixNear(father.GetWorldMatrix(), Translation(1, 0, 0)));
}

TEST(Object, BindMatrixKeepsItsInverse) {
  CObject object;
  D3DXMATRIX bind;
  D3DXMatrixRotationY(&bind, 0.7f);
  bind._42 = 5;
  object.SetBindMatrix(bind);
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, &object.GetBindMatrix(), &object.GetInverseBindMatrix());
  EXPECT_TRUE(MatrixNear(product, Translation(0, 0, 0)));
}

}  // namespace
