// The passes of the radial blur: each draws the input a little enlarged and
// fainter than the one before.
#pragma once

// One pass: the alpha byte of the quad and the texture window lo..hi.
struct QVBlurPass {
  unsigned char byAlpha;
  float fLo, fHi;
};

// At most this many passes are drawn, whatever "times" says.
constexpr int QV_BLUR_MAX_PASSES = 240;

// Fills pOut (QV_BLUR_MAX_PASSES long) with the passes for "times" and
// "step"; returns their number. Alpha starts at 240 and falls by 240/times
// while it stays above 30; "times" of 0 or below (or not a number) gives one pass.
int QVBlurPasses(QVBlurPass* pOut, float fTimes, float fStep);
