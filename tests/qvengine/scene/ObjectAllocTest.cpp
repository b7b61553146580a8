// Animating a hierarchy allocates nothing: every allocation of the process is
// counted while frames are animated.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "qvengine/scene/Object.h"
#include "tests/common/AllocationCounter.h"

using namespace qvengine;

TEST(ObjectAnimation, FramesAllocateNothing) {
  // A tree of 1,000 objects, each with its own father among the earlier ones,
  // every kind of track on some of them.
  std::vector<std::unique_ptr<CObject>> objects;
  for (int i = 0; i < 1000; ++i) {
    objects.push_back(std::make_unique<CObject>());
    CObject& o = *objects.back();
    if (i > 0) o.SetFather(objects[(i - 1) / 4].get());
    for (int k = 0; k < 4; ++k) {
      const int t = k * 1000;
      const D3DXVECTOR3 v((float)k, (float)i, 0);
      const D3DXQUATERNION q(0, std::sin(0.1f * k), 0, std::cos(0.1f * k));
      switch (i % 4) {
        case 0:
          o.AddPositionKeyLinear(t, v);
          o.AddRotationKeyLinear(t, q);
          break;
        case 1:
          o.AddScaleKeyOverhauser(t, v);
          o.AddRotationKeyOverhauser(t, q);
          break;
        case 2:
          o.AddTargetKeyBezier(t, v, v, v);
          o.AddRotationKeyBezier(t, q, q, q);
          break;
        default:
          o.AddPositionKeyTCB(t, v, 0, 0, 0, 0, 0);
          o.AddRotationKeyTCB(t, q, 0, 0, 0, 0, 0);
      }
    }
  }

  QVStartCountingAllocations();
  // Forwards, past the last key, and back again.
  for (int time = 0; time <= 4000; time += 40) objects[0]->Animate(time);
  for (int time = 4000; time >= -100; time -= 300) objects[0]->Animate(time);
  EXPECT_EQ(QVStopCountingAllocations(), 0);

  // The count does see the engine library's allocations: linking a child grows
  // the father's list.
  CObject father, child;
  QVStartCountingAllocations();
  father.AddChild(&child);
  EXPECT_GT(QVStopCountingAllocations(), 0);
  EXPECT_FLOAT_EQ(objects[4]->GetCurrentPosition().y, 4.0f) << "the frames did animate";
}
