// Frame selection of the image-sequence animations by demo time: which frame
// shows, how the step time moves on, for every animation type.
#pragma once

#include "qvfw/effects/random/Random.h"

// Animation types of the texture-based animation ("AnimImage").
enum eQVAnimImageType {
  QV_ANIM_STILL = 0,
  QV_ANIM_NORMAL = 1,  // plays once and stays on the last frame
  QV_ANIM_LOOPING = 2,
  QV_ANIM_PINGPONG = 3,
  QV_ANIM_RANDOM = 4,
};

// The stepping state of a texture-based animation.
struct QVAnimImageState {
  int iType;
  int iCurrent;            // index into the frames
  signed char cDirection;  // ping-pong direction, +1 or -1
  int iNextFrameTime;      // demo time at which the next step is due; -1: not started
  int iDelay;              // milliseconds per frame
};

// Brings the state up to demoTime: every step whose time has come is taken.
// Returns true when the state was looked at (frames exist), so the caller
// shows iCurrent. A delay below 1 ms counts as 1 ms; a jump over very many
// steps takes an equivalent, bounded number of them.
bool QVAnimImageAdvance(QVAnimImageState& state, int frameCount, int demoTime, CRandom& random);

// Show types of the bitmap-based animation ("Animation").
enum eQVAnimationType {
  QV_ANIMATION_ONCE = 0,
  QV_ANIMATION_LOOP = 1,
  QV_ANIMATION_PINGPONG = 2,
  QV_ANIMATION_RANDOM = 3,
};

// The stepping state of a bitmap-based animation.
struct QVAnimationState {
  int iIndex;     // current frame
  int iLastStep;  // demo time of the last step
  int iDelay;     // milliseconds per frame
};

// Brings the state up to demoTime for the show type. cDirection is the
// ping-pong direction shared by all such animations. Returns false for an
// unknown type.
bool QVAnimationAdvance(QVAnimationState& state, int type, int frameCount, int demoTime, signed char& cDirection,
                        CRandom& random);
