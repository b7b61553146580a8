// The qvfont tool: atlases written as QVF files load back to what the renderer
// builds, effect files round-trip through their text form, atlases preview
// as PNG, and bad input fails with a message.
#include "qvdemo/objects/font/FontEffectFile.h"
#include "qvdemo/objects/font/GlyphAtlas.h"
#include "qvdemo/objects/font/QVFFile.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/common/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder. m_Temp is declared before m_dir so that it is
// constructed first and Path() is ready.
class Qvfont : public testing::Test {
 protected:
  // Runs the tool in the test folder; its output goes to out.txt.
  int Run(const std::string& strArgs) {
    // The folder and the binary are single-quoted, but the arguments pass through the shell as
    // they are. Both output streams go to out.txt, where the failure test looks for messages.
    std::string strCommand = "cd '" + m_dir.string() + "' && '" QV_BIN_DIR "/qvfont' " + strArgs + " >out.txt 2>&1";
    int iStatus = std::system(strCommand.c_str());
    // A run killed by a signal gives -1, which still counts as a nonzero failure.
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
  }
  std::vector<uint8_t> Read(const std::string& strName) {
    // A missing file reads as an empty vector.
    std::ifstream in(m_dir / strName, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Write(const std::string& strName, const std::string& strText) { std::ofstream(m_dir / strName) << strText; }

  const qvtest::CTempFolder m_Temp{"qvfont-test"};
  const fs::path m_dir = m_Temp.Path();
};

TEST_F(Qvfont, AtlasFileLoadsBackToTheRenderersAtlas) {
  // The tool and the in-process build below use the same font and height, so the glyph table and
  // texels must match exactly.
  ASSERT_EQ(Run("atlas Arial 21 --bold -o f.qvf"), 0);
  std::vector<uint8_t> bytes = Read("f.qvf");
  SGlyphAtlas fromFile, built;
  ASSERT_TRUE(QVFRead(bytes.data(), bytes.size(), fromFile));
  ASSERT_EQ(QVRasteriseGlyphAtlas("Arial", 21, 1, 1.0f, built), S_OK);
  EXPECT_EQ(fromFile.m_uSize, 512u);
  EXPECT_EQ(fromFile.m_uHeight, built.m_uHeight);
  EXPECT_EQ(std::memcmp(fromFile.m_afGlyphs, built.m_afGlyphs, sizeof(built.m_afGlyphs)), 0);
  EXPECT_EQ(fromFile.m_texels, built.m_texels);

  ASSERT_EQ(Run("show f.qvf -o f.png"), 0);
  std::vector<uint8_t> png = Read("f.png");
  ASSERT_GT(png.size(), 24u);
  // Bytes 1 to 3 of the PNG signature spell PNG. Bytes 16 to 19 hold the big-endian IHDR width, so
  // the preview must be 512 wide, matching m_uSize.
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  EXPECT_EQ((png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19], 512);
}

const char kEffectText[] = R"(# letters fade in one after another
colour-duration 500
colour-stagger 50   # ms
flags 21
start-colour 255 0 0 0
end-colour 255 255 255 255
face Times New Roman
height 30
face-flags 1
spacing 0 0 0
spacing 1000 4.5 -2
axis 0 0 0 1
angle 0 0
angle 1000 3.14159274
transform 0 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1
transform-value 2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1
)";

TEST_F(Qvfont, EffectRoundTripsThroughItsTextForm) {
  Write("e.txt", kEffectText);
  ASSERT_EQ(Run("effect e.txt -o e.fx"), 0);
  std::vector<uint8_t> compiled = Read("e.fx");
  SFontEffectFile effect;
  ASSERT_TRUE(FontEffectRead(compiled.data(), compiled.size(), effect));
  EXPECT_EQ(effect.m_iColorStagger, 50);
  EXPECT_EQ(effect.m_abStartColor[0], 255);
  EXPECT_EQ(effect.m_abStartColor[3], 0);
  EXPECT_EQ(effect.m_strFace, "Times New Roman");
  EXPECT_EQ(effect.m_wHeight, 30);
  EXPECT_EQ(effect.m_tracks[SFontEffectFile::SPACING].m_times, (std::vector<int32_t>{0, 1000}));
  // Each spacing key holds two values: the key at 0 gives 0,0 and the key at 1000 gives 4.5,-2.
  EXPECT_EQ(effect.m_tracks[SFontEffectFile::SPACING].m_values, (std::vector<float>{0, 0, 4.5f, -2}));
  EXPECT_EQ(effect.m_tracks[SFontEffectFile::TRANSFORM].m_times.size(), 1u);
  // The one transform key carries 16 values from its own line and 16 from transform-value, 32 in
  // all.
  EXPECT_EQ(effect.m_tracks[SFontEffectFile::TRANSFORM].m_values.size(), 32u);

  // Dumping to text and compiling again must reproduce the same bytes. Dumping that again must
  // give the same text.
  ASSERT_EQ(Run("effect --dump e.fx -o dump.txt"), 0);
  ASSERT_EQ(Run("effect dump.txt -o again.fx"), 0);
  EXPECT_EQ(Read("again.fx"), compiled);
  ASSERT_EQ(Run("effect --dump again.fx -o again.txt"), 0);
  EXPECT_EQ(Read("again.txt"), Read("dump.txt"));
}

TEST_F(Qvfont, BadInputFailsWithAMessage) {
  Write("unknown.txt", std::string(kEffectText) + "wobble 3\n");
  Write("nokeys.txt", "colour-duration 5\nheight 3\nflags 21\n");
  Write("short.fx", "not an effect");
  // The sample with one line changed: values the player cannot use.
  auto Changed = [](const std::string& strFrom, const std::string& strTo) {
    std::string s = kEffectText;
    // The text to replace must be present, since find's result is used directly.
    return s.replace(s.find(strFrom), strFrom.size(), strTo);
  };
  Write("stagger.txt", Changed("colour-stagger 50", "colour-stagger 2147483647"));
  Write("delay.txt", Changed("flags 21", "colour-delay -2147483649"));
  Write("duration.txt", Changed("colour-duration 500", "colour-duration 0"));
  Write("long.txt", Changed("colour-duration 500", "colour-duration 3600001"));
  Write("nan.txt", Changed("colour-duration 500", "colour-duration nan"));
  Write("spacing.txt", Changed("spacing 1000 4.5 -2", "spacing 1000 1e30 -2"));
  Write("axis.txt", Changed("axis 0 0 0 1", "axis 0 0 nan 1"));
  Write("angle.txt", Changed("angle 1000 3.14159274", "angle 1000 -100001"));
  Write("matrix.txt", Changed("transform-value 2 0", "transform-value 3e38 0"));
  Write("height.txt", Changed("height 30", "height 0"));
  // Leaves an empty line, so later line numbers stay as they were.
  Write("noheight.txt", Changed("height 30", ""));
  struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"effect unknown.txt -o x.fx", "line 17: unknown keyword 'wobble'"},
      {"effect nokeys.txt -o x.fx", "no spacing keys"},
      {"effect stagger.txt -o x.fx", "line 3: '2147483647' is not a time from -3600000 to 3600000 ms"},
      {"effect delay.txt -o x.fx", "line 4: '-2147483649' is not a time from -3600000 to 3600000 ms"},
      {"effect duration.txt -o x.fx", "line 2: colour-duration wants a time above 0 ms"},
      {"effect long.txt -o x.fx", "line 2: colour-duration wants a time above 0 ms and at most 3600000 ms"},
      {"effect nan.txt -o x.fx", "line 2: 'nan' is not a number"},
      {"effect spacing.txt -o x.fx", "line 11: '1e30' is not a value from -100000 to 100000"},
      {"effect axis.txt -o x.fx", "line 12: 'nan' is not a number"},
      {"effect angle.txt -o x.fx", "line 14: '-100001' is not a value from -100000 to 100000"},
      {"effect matrix.txt -o x.fx", "line 16: '3e38' is not a value from -100000 to 100000"},
      {"effect height.txt -o x.fx", "line 8: height wants a number 1...65535"},
      {"effect noheight.txt -o x.fx", "the effect has no height"},
      {"effect --dump short.fx", "not a font effect file"},
      {"show short.fx -o x.png", "not a QVF file"},
      {"atlas Arial zero -o x.qvf", "HEIGHT"},
      {"frobnicate", "unknown command"},
  };
  // Each case must exit nonzero and print its message somewhere in out.txt.
  for (auto& c : cases) {
    EXPECT_NE(Run(c.args), 0) << c.args;
    std::vector<uint8_t> out = Read("out.txt");
    EXPECT_NE(std::string(out.begin(), out.end()).find(c.message), std::string::npos)
        << c.args << ": " << std::string(out.begin(), out.end());
  }
  // None of the failed effect runs may leave its output file behind.
  EXPECT_FALSE(fs::exists(m_dir / "x.fx"));
}

}  // namespace
