// Animating a hierarchy allocates nothing: every allocation of the process is
// counted while frames are animated.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "qvengine/scene/Object.h"

namespace {
std::atomic<bool> g_bCounting{false};
std::atomic<long> g_lAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (g_bCounting) ++g_lAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_bCounting) ++g_lAllocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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

  g_lAllocations = 0;
  g_bCounting = true;
  // Forwards, past the last key, and back again.
  for (int time = 0; time <= 4000; time += 40) objects[0]->Animate(time);
  for (int time = 4000; time >= -100; time -= 300) objects[0]->Animate(time);
  g_bCounting = false;
  EXPECT_EQ(g_lAllocations.load(), 0);

  // The count does see the engine library's allocations: linking a child grows
  // the father's list.
  CObject father, child;
  g_bCounting = true;
  father.AddChild(&child);
  g_bCounting = false;
  EXPECT_GT(g_lAllocations.load(), 0);
  EXPECT_FLOAT_EQ(objects[4]->GetCurrentPosition().y, 4.0f) << "the frames did animate";
}
