// Frame selection of the image-sequence animations by demo time.
#include <gtest/gtest.h>

#include <vector>

#include "qvfw/effects/animation/FrameStep.h"

namespace {

// Builds a state with the given type and delay; the three fields between them start at 0, 1 and -1
// in declaration order.
QVAnimImageState AnimImage(int type, int delay) { return {type, 0, 1, -1, delay}; }

// A step happens when the time passes iNextFrameTime, which then moves on by the delay, and the
// frame wraps over the 3 frames. At 0 ms the first step gives frame 1, due again at 99; at 100 ms
// frame 2, due at 199; at 200 ms frame 0.
TEST(AnimImageStep, LoopingStepsAtOnceThenEveryDelay) {
  CRandom random;
  QVAnimImageState s = AnimImage(QV_ANIM_LOOPING, 100);
  struct {
    int time, frame, next;
  } frames[] = {{0, 1, 99},    {99, 1, 99},   {100, 2, 199},
                {200, 0, 299}, {299, 0, 299}, {550, 0, 599}};  // the jump of 250 ms takes three steps
  for (const auto& f : frames) {
    ASSERT_TRUE(QVAnimImageAdvance(s, 3, f.time, random));
    EXPECT_EQ(s.iCurrent, f.frame) << f.time;
    EXPECT_EQ(s.iNextFrameTime, f.next) << f.time;
  }
}

// The frame is sampled every 100 ms from 0 to 700. At the low end frame 0 appears in two samples
// in a row; at the high end frame 2 appears once before the turn.
TEST(AnimImageStep, PingPongShowsTheEndsTwiceAndOnce) {
  CRandom random;
  QVAnimImageState s = AnimImage(QV_ANIM_PINGPONG, 100);
  std::vector<int> seen;
  for (int t = 0; t < 800; t += 100) {
    QVAnimImageAdvance(s, 3, t, random);
    seen.push_back(s.iCurrent);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 0, 0, 1, 2, 1}));
}

// A still state keeps frame 0 and next time 4 across both calls. A normal one stops on frame 2 of
// 3 while its next time keeps advancing, to 1000 + 100 - 1.
TEST(AnimImageStep, StillNeverStepsAndNormalStopsOnTheLastFrame) {
  CRandom random;
  QVAnimImageState still = AnimImage(QV_ANIM_STILL, 100);
  QVAnimImageAdvance(still, 3, 5, random);
  QVAnimImageAdvance(still, 3, 1000, random);
  EXPECT_EQ(still.iCurrent, 0);
  EXPECT_EQ(still.iNextFrameTime, 4);

  QVAnimImageState normal = AnimImage(QV_ANIM_NORMAL, 100);
  for (int t = 0; t <= 1000; t += 100) QVAnimImageAdvance(normal, 3, t, random);
  EXPECT_EQ(normal.iCurrent, 2);
  EXPECT_EQ(normal.iNextFrameTime, 1099);
}

// Each run builds a fresh CRandom, so equal sequences show the draws depend only on a fixed
// starting state; every frame stays in 0..3.
TEST(AnimImageStep, RandomFramesStayInTheListAndRepeatAcrossRuns) {
  auto run = [] {
    CRandom random;
    QVAnimImageState s = AnimImage(QV_ANIM_RANDOM, 10);
    std::vector<int> seen;
    for (int t = 0; t < 1000; t += 10) {
      QVAnimImageAdvance(s, 4, t, random);
      EXPECT_GE(s.iCurrent, 0);
      EXPECT_LT(s.iCurrent, 4);
      seen.push_back(s.iCurrent);
    }
    return seen;
  };
  EXPECT_EQ(run(), run());
}

TEST(AnimImageStep, DegenerateDelaysAndHugeJumpsEnd) {
  CRandom random;
  // A delay of 0 or below steps once per millisecond instead of forever.
  QVAnimImageState zero = AnimImage(QV_ANIM_LOOPING, 0);
  QVAnimImageAdvance(zero, 3, 0, random);
  QVAnimImageAdvance(zero, 3, 10, random);
  // Ten 1 ms steps follow the 0 ms step, so the frame is (1 + 10) mod 3 = 2 and the next step is
  // due at 10.
  EXPECT_EQ(zero.iNextFrameTime, 10);
  EXPECT_EQ(zero.iCurrent, (1 + 10) % 3);

  // A jump over millions of steps lands on the same frame as stepping them all.
  QVAnimImageState loop = AnimImage(QV_ANIM_LOOPING, 1);
  QVAnimImageAdvance(loop, 3, 0, random);
  QVAnimImageAdvance(loop, 3, 2000000000, random);
  EXPECT_EQ(loop.iCurrent, static_cast<int>((1 + 2000000000LL) % 3));
  EXPECT_EQ(loop.iNextFrameTime, 2000000000);

  // pp jumps straight to 100003 ms while ppSlow gets there in 4000 ms hops; equal frame and
  // direction show the jump matches stepping.
  QVAnimImageState pp = AnimImage(QV_ANIM_PINGPONG, 1);
  QVAnimImageState ppSlow = pp;
  QVAnimImageAdvance(pp, 3, 0, random);
  QVAnimImageAdvance(ppSlow, 3, 0, random);
  QVAnimImageAdvance(pp, 3, 100003, random);
  for (int t = 1; t <= 100003; t += 4000) QVAnimImageAdvance(ppSlow, 3, t, random);
  QVAnimImageAdvance(ppSlow, 3, 100003, random);
  EXPECT_EQ(pp.iCurrent, ppSlow.iCurrent);
  EXPECT_EQ(pp.cDirection, ppSlow.cDirection);

  // No frames: nothing to show.
  EXPECT_FALSE(QVAnimImageAdvance(loop, 0, 5, random));
}

// Each case starts from a fresh state with delay 100 and direction reset to 1, and steps over 4
// frames: two steps by 250 ms, four by 450 ms. Loop wraps 4 steps back to 0; ping-pong turns at 3,
// so 650 ms, six steps, ends on 0.
TEST(AnimationStep, OnceLoopAndPingPongByDemoTime) {
  CRandom random;
  signed char direction = 1;
  struct Case {
    int type, time, index;
  } cases[] = {
      {QV_ANIMATION_ONCE, 250, 2},     {QV_ANIMATION_ONCE, 1000, 3},  // stays on the last
      {QV_ANIMATION_LOOP, 250, 2},     {QV_ANIMATION_LOOP, 450, 0},  {QV_ANIMATION_PINGPONG, 450, 2},  // 1, 2, 3, 2
      {QV_ANIMATION_PINGPONG, 650, 0},                                                                 // ..., 1, 0
  };
  for (const Case& c : cases) {
    QVAnimationState s{0, 0, 100};
    direction = 1;
    ASSERT_TRUE(QVAnimationAdvance(s, c.type, 4, c.time, direction, random));
    EXPECT_EQ(s.iIndex, c.index) << c.type << " at " << c.time;
  }
  QVAnimationState s{0, 0, 100};
  // A type value of 4 makes the call return false.
  EXPECT_FALSE(QVAnimationAdvance(s, 4, 4, 500, direction, random));
}

// Here a has 2 frames: the 100 ms step reaches 1 and the 200 ms step turns, leaving index 0 and
// the shared direction at -1.
TEST(AnimationStep, PingPongAnimationsShareOneDirection) {
  CRandom random;
  signed char direction = 1;
  QVAnimationState a{0, 0, 100}, b{1, 0, 100};
  QVAnimationAdvance(a, QV_ANIMATION_PINGPONG, 2, 250, direction, random);  // 1, then turns to 0
  EXPECT_EQ(a.iIndex, 0);
  EXPECT_EQ(direction, -1);
  // b moves backwards because a turned the shared direction.
  QVAnimationAdvance(b, QV_ANIMATION_PINGPONG, 3, 150, direction, random);
  EXPECT_EQ(b.iIndex, 0);
  EXPECT_EQ(direction, -1);
}

// At 50 ms, before the first 100 ms delay, the index stays 0. From then on each due call picks a
// different index and records the time as iLastStep.
TEST(AnimationStep, RandomPicksAnotherFrameOncePerDelay) {
  CRandom random;
  signed char direction = 1;
  QVAnimationState s{0, 0, 100};
  QVAnimationAdvance(s, QV_ANIMATION_RANDOM, 3, 50, direction, random);
  EXPECT_EQ(s.iIndex, 0);
  for (int t = 100; t < 2000; t += 100) {
    const int before = s.iIndex;
    QVAnimationAdvance(s, QV_ANIMATION_RANDOM, 3, t, direction, random);
    EXPECT_NE(s.iIndex, before);
    EXPECT_EQ(s.iLastStep, t);
  }
  // A delay of 0 with a huge clock does not hang.
  QVAnimationState z{0, 0, 0};
  QVAnimationAdvance(z, QV_ANIMATION_LOOP, 3, 2000000000, direction, random);
  EXPECT_EQ(z.iLastStep, 1999999999);
}

}  // namespace
