// Frame selection of the image-sequence animations.
#include "qvfw/effects/animation/FrameStep.h"

#include <climits>
#include <cstdint>

namespace {

// More due steps than this in one frame are reduced to an equivalent number.
constexpr int64_t kMaxSteps = 4096;

// Delays below 1 ms count as 1 ms, so no step count divides by zero.
int ClampDelay(int delay) { return delay < 1 ? 1 : delay; }

int ClampInt(int64_t value) {
  // Step times saturate at the int range instead of wrapping.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Reduces k steps of a cyclic stepper to as few as give the same state: one
// step first (a state outside the cycle enters it), then k - 1 modulo the
// cycle's period.
int64_t ReducedSteps(int64_t k, int64_t period) {
  // Example: period 5 and k 10000 give 1 + 9999 % 5 = 5 steps. Up to 4096 steps are taken as they
  // are.
  if (period < 1 || k <= kMaxSteps) return k;
  return 1 + (k - 1) % period;
}

void StepAnimImage(QVAnimImageState& s, int frameCount, CRandom& random) {
  switch (s.iType) {
    case QV_ANIM_NORMAL:
      if (s.iCurrent < frameCount - 1) ++s.iCurrent;
      break;
    case QV_ANIM_LOOPING:
      s.iCurrent = s.iCurrent + 1 >= frameCount ? 0 : s.iCurrent + 1;
      break;
    case QV_ANIM_PINGPONG:
      // The ping-pong cycle for 3 frames from 0 forward is 1, 2, back to 1, 0, then a step that
      // only turns at 0: five states, hence period 2n - 1 below.
      if (frameCount < 2) break;
      if (s.cDirection > 0 && s.iCurrent >= frameCount - 1) {
        s.iCurrent = frameCount - 2;
        s.cDirection = -1;
      } else if (s.cDirection < 0 && s.iCurrent <= 0) {
        s.cDirection = 1;
      } else {
        s.iCurrent += s.cDirection;
      }
      break;
    case QV_ANIM_RANDOM:
      s.iCurrent = random.NextBelow(frameCount);
      break;
    default:
      break;
  }
}

}  // namespace

bool QVAnimImageAdvance(QVAnimImageState& s, int frameCount, int demoTime, CRandom& random) {
  // Without frames nothing changes and the caller shows nothing.
  if (frameCount < 1) return false;
  if (s.iCurrent < 0 || s.iCurrent >= frameCount) s.iCurrent = 0;
  // A fresh state gets a due time one below now, so the first call takes one step at once.
  if (s.iNextFrameTime == -1) s.iNextFrameTime = demoTime - 1;
  if (s.iType == QV_ANIM_STILL || demoTime <= s.iNextFrameTime) return true;
  const int delay = ClampDelay(s.iDelay);
  const int64_t due = static_cast<int64_t>(demoTime) - s.iNextFrameTime;
  // k counts the step times passed: next 1000, delay 40 and demo time 1081 give due 81, k 3, next
  // due 1120.
  const int64_t k = (due + delay - 1) / delay;
  int64_t steps = k;
  switch (s.iType) {
    case QV_ANIM_LOOPING:
      steps = ReducedSteps(k, frameCount);
      break;
    case QV_ANIM_PINGPONG:
      steps = ReducedSteps(k, 2 * frameCount - 1);
      break;
    case QV_ANIM_NORMAL:
      // A once-through animation stops at its last frame, so more than frameCount steps change
      // nothing.
      steps = k < frameCount ? k : frameCount;
      break;
    default:
      steps = k < kMaxSteps ? k : kMaxSteps;
      break;
  }
  for (int64_t i = 0; i < steps; ++i) StepAnimImage(s, frameCount, random);
  // The due time moves by all k steps even when fewer were taken, which keeps it on the delay
  // grid.
  s.iNextFrameTime = ClampInt(s.iNextFrameTime + k * delay);
  return true;
}

bool QVAnimationAdvance(QVAnimationState& s, int type, int frameCount, int demoTime, signed char& cDirection,
                        CRandom& random) {
  if (type < QV_ANIMATION_ONCE || type > QV_ANIMATION_RANDOM) return false;
  // Unlike the image form, no frames still count as success.
  if (frameCount < 1) return true;
  if (s.iIndex < 0 || s.iIndex >= frameCount) s.iIndex = 0;
  const int delay = ClampDelay(s.iDelay);
  if (type == QV_ANIMATION_RANDOM) {
    // A random show changes frame at most once per call, and its last step time becomes the demo
    // time itself, not a point on the grid.
    if (static_cast<int64_t>(demoTime) >= static_cast<int64_t>(s.iLastStep) + delay) {
      s.iLastStep = demoTime;
      if (frameCount > 1) {
        int next;
        // Redrawing until the index differs means a frame never repeats when there are two or
        // more.
        do next = random.NextBelow(frameCount);
        while (next == s.iIndex);
        s.iIndex = next;
      }
    }
    return true;
  }
  // Steps are due while last + delay < demo time.
  const int64_t over = static_cast<int64_t>(demoTime) - delay - s.iLastStep;
  if (over <= 0) return true;
  int64_t k = (over + delay - 1) / delay;
  if (type == QV_ANIMATION_ONCE) {
    // The index stops at the last frame while the step time still advances by all k steps.
    const int64_t left = frameCount - 1 - s.iIndex;
    if (k > left) k = left;
    s.iIndex += static_cast<int>(k);
  } else if (type == QV_ANIMATION_LOOP) {
    s.iIndex = static_cast<int>((s.iIndex + k) % frameCount);
  } else {
    // Ends are reflected: with 3 frames, 2 moving forward becomes 1 moving back, so the period is
    // 2(n - 1) = 4.
    const int64_t steps = frameCount > 1 ? ReducedSteps(k, 2 * (frameCount - 1)) : 0;
    signed char c = cDirection;
    for (int64_t i = 0; i < steps; ++i) {
      s.iIndex += c;
      if (s.iIndex < 0) {
        s.iIndex = frameCount > 1 ? 1 : 0;
        c = 1;
      } else if (s.iIndex >= frameCount) {
        s.iIndex = frameCount >= 2 ? frameCount - 2 : 0;
        c = -1;
      }
    }
    // The shared direction changes only when steps were due, so idle calls of other animations
    // leave it alone.
    if (k > 0) cDirection = c;
  }
  s.iLastStep = ClampInt(s.iLastStep + k * delay);
  return true;
}
