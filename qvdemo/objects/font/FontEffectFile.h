// The font effect file: the fields of a font effect, the face it was made for
// and its four key tracks (spacing, axis, angle, transform), little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One key track as stored: n key times and m >= n values of a fixed number of
// floats each; the first n values are the keys, the rest are carried along.
struct SEffectTrack {
  std::vector<int32_t> m_times;
  std::vector<float> m_values;  // m x components floats
};

// The effect file's contents, read or to be written.
struct SFontEffectFile {
  // Floats per value of the tracks in file order: spacing (x, y), axis
  // (x, y, z), angle, transform (a row-major 4 x 4 matrix).
  static constexpr int kComponents[4] = {2, 3, 1, 16};
  enum ETrack { SPACING, AXIS, ANGLE, TRANSFORM };

  float m_fColorDuration = 0;
  int32_t m_iColorStagger = 0;
  int32_t m_iColorDelay = 0;
  int32_t m_iRotationStagger = 0;
  int32_t m_iTransformStagger = 0;
  int32_t m_iFlags = 0;
  uint8_t m_abStartColor[4] = {255, 255, 255, 255};  // red, green, blue, alpha
  uint8_t m_abEndColor[4] = {255, 255, 255, 255};
  std::string m_strFace;  // at most 63 characters
  uint16_t m_wHeight = 0;
  uint32_t m_dwFaceFlags = 0;
  SEffectTrack m_tracks[4];
};

constexpr size_t FONT_EFFECT_HEADER_SIZE = 184;

// What a demo can use. A stagger, the colour delay or the colour duration
// beyond an hour leaves every letter but the first in its start state for
// longer than any demo lasts. A track value (pixels of spacing, an axis
// component, radians, a matrix entry) beyond 100000 in size puts letters off
// any screen, and its pixel sums would no longer fit an int.
constexpr int32_t FONT_EFFECT_MAX_TIME = 3600000;
constexpr float FONT_EFFECT_MAX_VALUE = 100000.0f;
inline bool FontEffectTimeUsable(long long llMs) {
  return llMs >= -FONT_EFFECT_MAX_TIME && llMs <= FONT_EFFECT_MAX_TIME;
}
// False for NaN too.
inline bool FontEffectValueUsable(float f) { return f >= -FONT_EFFECT_MAX_VALUE && f <= FONT_EFFECT_MAX_VALUE; }

// Reads an effect file image. False, with the reason in pszWhy, when a track
// runs past the end, has no keys, or has fewer values than key times, or
// when a field holds what draws no text: a height of 0, a colour duration
// that is no finite time above 0, or a time or track value a demo cannot
// use (see above).
bool FontEffectRead(const void* pData, size_t uLength, SFontEffectFile& effect, const char** ppszWhy = nullptr);

// The file image of an effect; unused bytes are 0. The face name is cut to
// 63 characters.
std::vector<uint8_t> FontEffectWrite(const SFontEffectFile& effect);
