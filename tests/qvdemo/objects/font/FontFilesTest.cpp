// QVF and font effect files: byte layouts, round trips, and damaged files
// refused rather than read past their end.
#include "qvdemo/objects/font/FontEffectFile.h"
#include "qvdemo/objects/font/QVFFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

// Field k of glyph i is i + k * 0.25, so each value names its place: the top v of glyph 95 is
// 95.25. The 16 texels match size 4 (4 * 4), and texel t is 0x1234 * t cut to 16 bits.
SGlyphAtlas SmallAtlas() {
  SGlyphAtlas atlas;
  atlas.m_uSize = 4;
  atlas.m_uHeight = 3;
  for (int i = 0; i < QV_GLYPH_COUNT; ++i)
    for (int k = 0; k < 4; ++k) atlas.m_afGlyphs[i][k] = static_cast<float>(i) + k * 0.25f;
  for (uint16_t t = 0; t < 16; ++t) atlas.m_texels.push_back(static_cast<uint16_t>(0x1234 * t));
  return atlas;
}

TEST(QVFFile, LayoutIsSizeHeightTableThenLittleEndianTexels) {
  std::vector<uint8_t> bytes = QVFWrite(SmallAtlas());
  // 1544 is an 8-byte header (size at 0, height at 4) plus 96 glyphs of four 4-byte floats; 2
  // bytes per texel follow.
  ASSERT_EQ(bytes.size(), 1544u + 2 * 16);
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(bytes[4], 3);
  float f;
  // 8 + 16 * 95 + 4 skips the header, glyphs 0 to 94 and glyph 95's left u. 95.25 is exact in a
  // float, so the comparison can be exact.
  std::memcpy(&f, &bytes[8 + 16 * 95 + 4], 4);  // top v of character 127
  EXPECT_EQ(f, 95.25f);
  EXPECT_EQ(bytes[1544 + 2], 0x34);  // texel 1, low byte first
  EXPECT_EQ(bytes[1544 + 3], 0x12);

  SGlyphAtlas back;
  ASSERT_TRUE(QVFRead(bytes.data(), bytes.size(), back));
  SGlyphAtlas atlas = SmallAtlas();
  EXPECT_EQ(back.m_uSize, 4u);
  EXPECT_EQ(back.m_uHeight, 3u);
  EXPECT_EQ(std::memcmp(back.m_afGlyphs, atlas.m_afGlyphs, sizeof(atlas.m_afGlyphs)), 0);
  EXPECT_EQ(back.m_texels, atlas.m_texels);
}

// The length passed can be shorter than the buffer. Size 5 needs 25 texels where there are 16, and
// size 0 is refused even though all the texels are present.
TEST(QVFFile, SizesThatDisagreeWithTheLengthAreRefused) {
  std::vector<uint8_t> good = QVFWrite(SmallAtlas());
  struct {
    const char* what;
    size_t length;
    uint32_t size;
  } cases[] = {{"header cut", 1000, 4},
               {"texels cut by a byte", good.size() - 1, 4},
               {"size 0", good.size(), 0},
               {"size larger than the texels", good.size(), 5},
               {"absurd size", good.size(), 0xFFFFFFFF}};
  for (auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    // Overwrites the stored size in the first four bytes.
    std::memcpy(bytes.data(), &c.size, 4);
    SGlyphAtlas atlas;
    EXPECT_FALSE(QVFRead(bytes.data(), c.length, atlas)) << c.what;
  }
}

// The messages count characters from 32, so glyph 0 is character 32 and glyph 95 is character 127.
TEST(QVFFile, GlyphValuesThatDrawNothingAreRefusedNamingTheField) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct {
    int glyph, field;  // field: 0 left u, 1 top v, 2 right u, 3 bottom v
    float value;
    const char* why;
  } cases[] = {{0, 0, nan, "the left u of glyph 32 is NaN"},
               {33, 3, inf, "the bottom v of glyph 65 is infinite"},
               {95, 1, -0.25f, "the top v of glyph 127 is negative"}};
  for (const auto& c : cases) {
    SGlyphAtlas atlas = SmallAtlas();
    atlas.m_afGlyphs[c.glyph][c.field] = c.value;
    std::vector<uint8_t> bytes = QVFWrite(atlas);
    SGlyphAtlas back;
    std::string why;
    EXPECT_FALSE(QVFRead(bytes.data(), bytes.size(), back, &why)) << c.why;
    EXPECT_EQ(why, c.why);
  }
  // A height of 0 is refused as well, with its own reason.
  SGlyphAtlas flat = SmallAtlas();
  flat.m_uHeight = 0;
  std::vector<uint8_t> bytes = QVFWrite(flat);
  std::string why;
  EXPECT_FALSE(QVFRead(bytes.data(), bytes.size(), flat, &why));
  EXPECT_EQ(why, "the glyph height is 0");
}

// Each track holds key times and values: spacing has two keys and four values, axis one key and
// six values, angle two keys and two values, and transform one key and a 4 by 4 identity.
SFontEffectFile SampleEffect() {
  SFontEffectFile e;
  e.m_fColorDuration = 500;
  e.m_iColorStagger = 50;
  e.m_iColorDelay = -3;
  e.m_iRotationStagger = 7;
  e.m_iTransformStagger = 9;
  e.m_iFlags = 21;
  const uint8_t start[4] = {1, 2, 3, 4}, end[4] = {5, 6, 7, 8};
  std::memcpy(e.m_abStartColor, start, 4);
  std::memcpy(e.m_abEndColor, end, 4);
  e.m_strFace = "Times New Roman";
  e.m_wHeight = 30;
  e.m_dwFaceFlags = 2;
  e.m_tracks[SFontEffectFile::SPACING] = {{0, 100}, {0, 0, 4, 2}};
  e.m_tracks[SFontEffectFile::AXIS] = {{0}, {0, 0, 1, 9, 9, 9}};  // one key, one extra value
  e.m_tracks[SFontEffectFile::ANGLE] = {{0, 1000}, {0, 3.5f}};
  std::vector<float> identity(16, 0);
  // Indices 0, 5, 10 and 15 are the diagonal of the 16 values.
  for (int i = 0; i < 4; ++i) identity[5 * i] = 1;
  e.m_tracks[SFontEffectFile::TRANSFORM] = {{0}, identity};
  return e;
}

TEST(FontEffectFile, FieldsSitAtTheirOffsetsAndReadBack) {
  std::vector<uint8_t> bytes = FontEffectWrite(SampleEffect());
  // After 184 fixed bytes, each track has a key count, its times, a value count and its values,
  // all 4 bytes each: 32 + 36 + 24 + 76 = 168 bytes, so 352 in all.
  ASSERT_EQ(bytes.size(), 184u + (4 + 8 + 4 + 16) + (4 + 4 + 4 + 24) + (4 + 8 + 4 + 8) + (4 + 4 + 4 + 64));
  // The offsets checked are the colour stagger at 20, the flags at 36, the colour bytes before the
  // face name at 82, the 16-bit height at 146, the face flags at 148 and the first track at 184.
  int32_t i;
  std::memcpy(&i, &bytes[20], 4);
  EXPECT_EQ(i, 50);
  std::memcpy(&i, &bytes[36], 4);
  EXPECT_EQ(i, 21);
  EXPECT_EQ(bytes[72], 1);
  EXPECT_EQ(bytes[76], 4);
  EXPECT_EQ(bytes[77], 5);
  EXPECT_EQ(bytes[81], 8);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[82]), "Times New Roman");
  EXPECT_EQ(bytes[146], 30);
  EXPECT_EQ(bytes[148], 2);
  EXPECT_EQ(bytes[184], 2);  // spacing key count

  // Reads the bytes back and compares each field and every track against a fresh sample.
  SFontEffectFile back;
  ASSERT_TRUE(FontEffectRead(bytes.data(), bytes.size(), back));
  SFontEffectFile e = SampleEffect();
  EXPECT_EQ(back.m_fColorDuration, 500.0f);
  EXPECT_EQ(back.m_iColorDelay, -3);
  EXPECT_EQ(back.m_iRotationStagger, 7);
  EXPECT_EQ(back.m_iTransformStagger, 9);
  EXPECT_EQ(std::memcmp(back.m_abStartColor, e.m_abStartColor, 4), 0);
  EXPECT_EQ(std::memcmp(back.m_abEndColor, e.m_abEndColor, 4), 0);
  EXPECT_EQ(back.m_strFace, e.m_strFace);
  EXPECT_EQ(back.m_dwFaceFlags, 2u);
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(back.m_tracks[t].m_times, e.m_tracks[t].m_times) << t;
    EXPECT_EQ(back.m_tracks[t].m_values, e.m_tracks[t].m_values) << t;
  }
}

TEST(FontEffectFile, DamagedTracksAndFieldsAreRefused) {
  std::vector<uint8_t> good = FontEffectWrite(SampleEffect());
  // Copies the good file and overwrites four bytes at the offset in the host's byte order.
  auto withU32 = [&](size_t offset, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(&bytes[offset], &value, 4);
    return bytes;
  };
  // The track offsets follow from the layout: spacing's value count is at 196, axis values start
  // at 228, angle values at 268 (so 272 holds 3.5), and transform values at 288, with 288 + 60 as
  // the last one. 0x40000000 keys or values would need 4 GiB, far past the file. The four bytes at
  // 144 cover the height at 146, and 3600001 ms is one past an hour.
  struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* why;  // for a damaged field: the reason, naming it
  } cases[] = {
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 100), nullptr},
      {"last track cut", std::vector<uint8_t>(good.begin(), good.end() - 4), nullptr},
      {"key count past the end", withU32(184, 0x40000000), nullptr},
      {"value count past the end", withU32(184 + 12, 0x40000000), nullptr},
      {"fewer values than key times", withU32(184 + 12, 1), nullptr},
      {"no keys", withU32(184, 0), nullptr},
      {"height 0", withU32(144, 0), "the height is 0"},  // the 16-bit height at 146
      {"duration 0", withU32(16, 0), "the colour duration is 0 or less"},
      {"duration -500", withU32(16, 0xC3FA0000), "the colour duration is 0 or less"},
      {"duration NaN", withU32(16, 0x7FC00000), "the colour duration is NaN"},
      {"duration infinite", withU32(16, 0x7F800000), "the colour duration is infinite"},
      // Values no demo can use (the sample's tracks: spacing values from
      // byte 200, axis 228, angle 268, transform 288).
      {"duration 4000000 ms", withU32(16, 0x4A742400), "the colour duration is longer than an hour"},
      {"colour stagger 2^31 - 1", withU32(20, 0x7FFFFFFF), "the colour stagger is more than an hour"},
      {"colour delay -3600001", withU32(24, 0xFFC9117F), "the colour delay is more than an hour"},
      {"rotation stagger 2^31 - 1", withU32(28, 0x7FFFFFFF), "the rotation stagger is more than an hour"},
      {"transform stagger -2^31", withU32(32, 0x80000000), "the transform stagger is more than an hour"},
      {"spacing NaN", withU32(204, 0x7FC00000), "a spacing value is NaN, infinite or beyond 100000"},
      {"axis infinite", withU32(228, 0xFF800000), "an axis value is NaN, infinite or beyond 100000"},
      {"angle 200000", withU32(272, 0x48435000), "an angle value is NaN, infinite or beyond 100000"},
      {"transform 1e6", withU32(288 + 60, 0x49742400), "a transform value is NaN, infinite or beyond 100000"},
  };
  // Every refusal must give a reason; the text is compared only where a field is named.
  for (auto& c : cases) {
    SFontEffectFile effect;
    const char* pszWhy = nullptr;
    EXPECT_FALSE(FontEffectRead(c.bytes.data(), c.bytes.size(), effect, &pszWhy)) << c.what;
    ASSERT_NE(pszWhy, nullptr) << c.what;
    if (c.why) {
      EXPECT_STREQ(pszWhy, c.why);
    }
  }
}

}  // namespace
