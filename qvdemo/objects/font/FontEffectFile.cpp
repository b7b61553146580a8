// Reading and writing font effect files.
#include "qvdemo/objects/font/FontEffectFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A cursor over the file image that refuses to read past its end.
class CReader {
 public:
  CReader(const uint8_t* p, size_t uLength) : m_p(p), m_uLength(uLength) {}
  bool Read(void* pOut, size_t uBytes) {
    // Written as a subtraction so a huge uBytes cannot overflow m_uPos + uBytes. m_uPos never
    // passes m_uLength, because it only advances after this check.
    if (m_uLength - m_uPos < uBytes) return false;
    std::memcpy(pOut, m_p + m_uPos, uBytes);
    m_uPos += uBytes;
    return true;
  }
  size_t Left() const { return m_uLength - m_uPos; }

 private:
  const uint8_t* m_p;
  size_t m_uLength;
  size_t m_uPos = 0;
};

template <class T>
void Put(std::vector<uint8_t>& bytes, size_t uOffset, T value) {
  // memcpy writes at any offset without alignment, in the host's byte order.
  std::memcpy(bytes.data() + uOffset, &value, sizeof(T));
}

template <class T>
void Append(std::vector<uint8_t>& bytes, T value) {
  size_t uOffset = bytes.size();
  // Grows the image by the value's size, then writes into the new tail.
  bytes.resize(uOffset + sizeof(T));
  Put(bytes, uOffset, value);
}

// Returns false so a caller can store the reason and fail in one return statement. The reason is
// stored only when ppszWhy is given.
bool Fail(const char** ppszWhy, const char* pszWhy) {
  if (ppszWhy) *ppszWhy = pszWhy;
  return false;
}

// The field whose value would draw no text, or null.
const char* DamagedField(const SFontEffectFile& effect) {
  const float f = effect.m_fColorDuration;
  // NaN is tested first because every comparison with NaN is false. It would otherwise pass both
  // the "0 or less" and the "longer than an hour" tests.
  if (std::isnan(f)) return "the colour duration is NaN";
  if (std::isinf(f)) return "the colour duration is infinite";
  // The checks run in order, and the first failure is the reason given.
  if (f <= 0) return "the colour duration is 0 or less";
  if (f > FONT_EFFECT_MAX_TIME) return "the colour duration is longer than an hour";
  if (!FontEffectTimeUsable(effect.m_iColorStagger)) return "the colour stagger is more than an hour";
  if (!FontEffectTimeUsable(effect.m_iColorDelay)) return "the colour delay is more than an hour";
  if (!FontEffectTimeUsable(effect.m_iRotationStagger)) return "the rotation stagger is more than an hour";
  if (!FontEffectTimeUsable(effect.m_iTransformStagger)) return "the transform stagger is more than an hour";
  if (effect.m_wHeight == 0) return "the height is 0";
  return nullptr;
}

// The track holding a value no demo can use, or null.
const char* DamagedTrack(const SFontEffectFile& effect) {
  static const char* const kWhy[4] = {
      "a spacing value is NaN, infinite or beyond 100000", "an axis value is NaN, infinite or beyond 100000",
      "an angle value is NaN, infinite or beyond 100000", "a transform value is NaN, infinite or beyond 100000"};
  // Track t reports kWhy[t], in file order: spacing, axis, angle, transform. Only the values are
  // checked, not the key times.
  for (int t = 0; t < 4; ++t)
    for (float f : effect.m_tracks[t].m_values)
      if (!FontEffectValueUsable(f)) return kWhy[t];
  return nullptr;
}

}  // namespace

bool FontEffectRead(const void* pData, size_t uLength, SFontEffectFile& effect, const char** ppszWhy) {
  const auto* p = static_cast<const uint8_t*>(pData);
  if (!p || uLength < FONT_EFFECT_HEADER_SIZE) return Fail(ppszWhy, "the file is shorter than its header");
  // Header fields sit at fixed offsets, and the bytes between them are not read.
  std::memcpy(&effect.m_fColorDuration, p + 16, 4);
  std::memcpy(&effect.m_iColorStagger, p + 20, 4);
  std::memcpy(&effect.m_iColorDelay, p + 24, 4);
  std::memcpy(&effect.m_iRotationStagger, p + 28, 4);
  std::memcpy(&effect.m_iTransformStagger, p + 32, 4);
  std::memcpy(&effect.m_iFlags, p + 36, 4);
  // Each colour is stored as red, green and blue bytes with alpha one byte further on. The start
  // colour is at 72 to 74 with alpha at 76; the end colour is at 77 to 79 with alpha at 81.
  std::memcpy(effect.m_abStartColor, p + 72, 3);
  effect.m_abStartColor[3] = p[76];
  std::memcpy(effect.m_abEndColor, p + 77, 3);
  effect.m_abEndColor[3] = p[81];
  // The face is read from offset 82 up to its first zero byte or 63 bytes, whichever comes first.
  effect.m_strFace.assign(reinterpret_cast<const char*>(p + 82), strnlen(reinterpret_cast<const char*>(p + 82), 63));
  std::memcpy(&effect.m_wHeight, p + 146, 2);
  std::memcpy(&effect.m_dwFaceFlags, p + 148, 4);
  // The header is checked before any track is read. On failure, the fields already read stay in
  // the effect.
  if (const char* pszField = DamagedField(effect)) return Fail(ppszWhy, pszField);

  CReader reader(p + FONT_EFFECT_HEADER_SIZE, uLength - FONT_EFFECT_HEADER_SIZE);
  for (int t = 0; t < 4; ++t) {
    SEffectTrack& track = effect.m_tracks[t];
    uint32_t n = 0, m = 0;
    // Comparing n with the bytes left divided by 4 avoids overflowing 4 * n and guarantees that
    // the next Read succeeds, so its result is not tested. With 10 bytes left, n = 3 fails because
    // 3 > 2.
    if (!reader.Read(&n, 4) || n > reader.Left() / 4) return Fail(ppszWhy, "a track runs past the end of the file");
    if (n == 0) return Fail(ppszWhy, "a track has no keys");
    track.m_times.resize(n);
    reader.Read(track.m_times.data(), 4 * size_t(n));
    size_t uValueBytes = 4 * size_t(SFontEffectFile::kComponents[t]);
    // The same test is made per value. A transform value takes 64 bytes, so with 100 bytes left, m
    // = 2 fails because 100 / 64 is 1.
    if (!reader.Read(&m, 4) || m > reader.Left() / uValueBytes)
      return Fail(ppszWhy, "a track runs past the end of the file");
    if (m < n) return Fail(ppszWhy, "a track has fewer values than key times");
    track.m_values.resize(size_t(m) * SFontEffectFile::kComponents[t]);
    reader.Read(track.m_values.data(), uValueBytes * m);
  }
  // Any bytes after the fourth track are ignored.
  if (const char* pszTrack = DamagedTrack(effect)) return Fail(ppszWhy, pszTrack);
  return true;
}

std::vector<uint8_t> FontEffectWrite(const SFontEffectFile& effect) {
  std::vector<uint8_t> bytes(FONT_EFFECT_HEADER_SIZE, 0);
  Put(bytes, 16, effect.m_fColorDuration);
  Put(bytes, 20, effect.m_iColorStagger);
  Put(bytes, 24, effect.m_iColorDelay);
  Put(bytes, 28, effect.m_iRotationStagger);
  Put(bytes, 32, effect.m_iTransformStagger);
  Put(bytes, 36, effect.m_iFlags);
  std::memcpy(bytes.data() + 72, effect.m_abStartColor, 3);
  bytes[76] = effect.m_abStartColor[3];
  std::memcpy(bytes.data() + 77, effect.m_abEndColor, 3);
  bytes[81] = effect.m_abEndColor[3];
  // At most 63 bytes are copied from offset 82, so byte 145 stays 0 and the name always ends
  // there.
  std::memcpy(bytes.data() + 82, effect.m_strFace.data(), std::min<size_t>(effect.m_strFace.size(), 63));
  Put(bytes, 146, effect.m_wHeight);
  Put(bytes, 148, effect.m_dwFaceFlags);
  for (int t = 0; t < 4; ++t) {
    const SEffectTrack& track = effect.m_tracks[t];
    // After the header, each track is written as its key count, the key times, its value count and
    // then the floats, the layout FontEffectRead expects.
    Append(bytes, static_cast<uint32_t>(track.m_times.size()));
    for (int32_t iTime : track.m_times) Append(bytes, iTime);
    // The value count is the number of floats divided by the track's components: 32 floats in the
    // transform track write 2.
    Append(bytes, static_cast<uint32_t>(track.m_values.size() / SFontEffectFile::kComponents[t]));
    for (float f : track.m_values) Append(bytes, f);
  }
  return bytes;
}
