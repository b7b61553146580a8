// The manual's examples, each played as the manual tells an author to and
// checked for what the manual says it shows. An example folder's "expect"
// file says what that is, one check a line ("#" starts a comment):
//   log TIME TEXT                  q3c --timeline writes this line, in order
//   pixel MS X Y RRGGBB TOL        the captured frame at MS has this colour at
//                                  (X, Y), each channel within TOL
//   covered MS X0 Y0 X1 Y1 PCT     at least PCT % of the box's pixels are
//                                  covered: more than 24 away, in a channel,
//                                  from the blue the screen is cleared to
//   dark MS X0 Y0 X1 Y1 PCT        at least PCT % of the box's pixels are dark
//                                  (every channel below 24)
//   sound MS0 MS1                  the music is heard between the two times
// An example with picture checks is captured with qvdemo at 2 frames a
// second, so their times are multiples of 500 ms. Every page's scripts are
// includes of these examples, held to the files here.
#include "ManualPages.h"
#include "platform/stb/StbLibrary.h"
#include "tests/common/CommandOutput.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace qvtest;

namespace {

const fs::path kBuiltExamples = fs::path(QV_BIN_DIR).parent_path() / "docs" / "examples";
const int kFps = 2;

struct SCheck {
  std::string sKind;
  std::vector<std::string> vWords;
  std::string sLine;
};

std::vector<SCheck> ReadChecks(const fs::path& expect) {
  std::vector<SCheck> v;
  for (const std::string& sLine : Lines(ReadText(expect))) {
    if (sLine.empty() || sLine[0] == '#') continue;
    SCheck check;
    check.sLine = sLine;
    std::istringstream in(sLine);
    in >> check.sKind;
    for (std::string s; in >> s;) check.vWords.push_back(s);
    v.push_back(check);
  }
  return v;
}

std::vector<std::string> ExampleNames() {
  std::vector<std::string> v;
  for (const fs::directory_entry& e : fs::directory_iterator(kDocs / "examples"))
    if (e.is_directory()) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// A frame read back from its PNG file: R, G, B, A bytes, top row first.
struct SFrame {
  int iWidth = 0, iHeight = 0;
  std::vector<uint8_t> vPixels;
  const uint8_t* At(int x, int y) const { return &vPixels[(static_cast<size_t>(y) * iWidth + x) * 4]; }
};

bool ReadFrame(const fs::path& png, SFrame* pFrame) {
  const qvstb::SStb* pStb = qvstb::Stb();
  const std::string sBytes = ReadText(png);
  if (!pStb || sBytes.empty()) return false;
  int iChannels = 0;
  unsigned char* p =
      pStb->stbi_load_from_memory(reinterpret_cast<const unsigned char*>(sBytes.data()),
                                  static_cast<int>(sBytes.size()), &pFrame->iWidth, &pFrame->iHeight, &iChannels, 4);
  if (!p) return false;
  pFrame->vPixels.assign(p, p + static_cast<size_t>(pFrame->iWidth) * pFrame->iHeight * 4);
  pStb->stbi_image_free(p);
  return true;
}

// The share of a box's pixels that are covered (or dark), in percent.
double SharePercent(const SFrame& frame, int x0, int y0, int x1, int y1, bool bCovered) {
  int iCount = 0, iAll = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, frame.iHeight); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, frame.iWidth); ++x) {
      const uint8_t* p = frame.At(x, y);
      iCount += bCovered ? p[0] > 24 || p[1] > 24 || p[2] < 231 : p[0] < 24 && p[1] < 24 && p[2] < 24;
      ++iAll;
    }
  return iAll ? 100.0 * iCount / iAll : 0.0;
}

// The loudness (root mean square of the 16-bit samples) of a stretch of a
// 44.1 kHz stereo WAV file written by the capture.
double Loudness(const std::string& sWav, int iFromMs, int iToMs) {
  const size_t nFrom = 44 + static_cast<size_t>(iFromMs) * 441 / 10 * 4;
  const size_t nTo = std::min(sWav.size(), 44 + static_cast<size_t>(iToMs) * 441 / 10 * 4);
  double dSum = 0;
  size_t n = 0;
  for (size_t i = nFrom; i + 1 < nTo; i += 2, ++n) {
    int16_t s;
    std::memcpy(&s, sWav.data() + i, 2);
    dSum += static_cast<double>(s) * s;
  }
  return n ? std::sqrt(dSum / static_cast<double>(n)) : 0.0;
}

class Example : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    m_Old = fs::current_path();
    m_Dir = fs::temp_directory_path() / ("qvdocs-" + std::to_string(getpid()) + "-" + GetParam());
    fs::remove_all(m_Dir);
    ASSERT_TRUE(fs::exists(kBuiltExamples / GetParam()))
        << "the build puts the examples together in " << kBuiltExamples;
    fs::copy(kBuiltExamples / GetParam(), m_Dir, fs::copy_options::recursive);
    fs::current_path(m_Dir);
  }
  void TearDown() override {
    fs::current_path(m_Old);
    fs::remove_all(m_Dir);
  }
  fs::path m_Old, m_Dir;
};

TEST_P(Example, ShowsWhatTheManualSays) {
  const std::vector<SCheck> vChecks = ReadChecks(m_Dir / "expect");
  ASSERT_FALSE(vChecks.empty()) << GetParam() << "/expect checks nothing";
  std::vector<std::string> vLog;
  int iUntil = 0;
  bool bSound = false;
  for (const SCheck& c : vChecks) {
    if (c.sKind == "log") {
      vLog.push_back(c.sLine.substr(4));
    } else {
      ASSERT_FALSE(c.vWords.empty()) << c.sLine;
      const int iMs = std::atoi(c.vWords[c.sKind == "sound" ? 1 : 0].c_str());
      if (c.sKind != "sound") {
        ASSERT_EQ(iMs % (1000 / kFps), 0) << "times of picture checks are frame times: " << c.sLine;
      }
      iUntil = std::max(iUntil, iMs);
      bSound = bSound || c.sKind == "sound";
    }
  }

  if (!vLog.empty()) {
    const SCommandResult run = RunCommand(QV_BIN_DIR "/q3c --timeline script.q3 2>&1");
    // The expected lines appear in this order among the output lines.
    size_t nAt = 0;
    for (const std::string& sLine : Lines(run.out))
      if (nAt < vLog.size() && sLine == vLog[nAt]) ++nAt;
    EXPECT_EQ(nAt, vLog.size()) << "missing from q3c's output: " << (nAt < vLog.size() ? vLog[nAt] : "")
                                << "\noutput:\n"
                                << run.out;
  }
  if (iUntil == 0 && !bSound && !vLog.empty()) return;

  const std::string sCapture = std::string(QV_BIN_DIR "/qvdemo --capture out --fps ") + std::to_string(kFps) +
                               " --until " + std::to_string(iUntil) + " --frames --no-video" +
                               (bSound ? " --wav" : "") + " . 2>&1";
  const SCommandResult capture = RunCommand(sCapture);
  ASSERT_EQ(capture.status, 0) << capture.out;
  for (const SCheck& c : vChecks) {
    if (c.sKind == "log") continue;
    std::vector<int> v;
    for (const std::string& s : c.vWords) v.push_back(static_cast<int>(std::strtol(s.c_str(), nullptr, 0)));
    if (c.sKind == "sound") {
      ASSERT_EQ(v.size(), 2u) << c.sLine;
      EXPECT_GT(Loudness(ReadText("out/audio.wav"), v[0], v[1]), 300.0) << c.sLine;
      continue;
    }
    char szFrame[64];
    std::snprintf(szFrame, sizeof szFrame, "out/frame-%06d.png", v[0] * kFps / 1000);
    SFrame frame;
    ASSERT_TRUE(ReadFrame(szFrame, &frame)) << szFrame;
    if (c.sKind == "pixel") {
      ASSERT_EQ(c.vWords.size(), 5u) << c.sLine;
      const int iColour = static_cast<int>(std::strtol(c.vWords[3].c_str(), nullptr, 16));
      const uint8_t* p = frame.At(v[1], v[2]);
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(p[ch], (iColour >> (16 - 8 * ch)) & 0xFF, v[4])
            << c.sLine << ": channel " << ch << " of " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    } else if (c.sKind == "covered" || c.sKind == "dark") {
      ASSERT_EQ(c.vWords.size(), 6u) << c.sLine;
      EXPECT_GE(SharePercent(frame, v[1], v[2], v[3], v[4], c.sKind == "covered"), v[5]) << c.sLine;
    } else {
      ADD_FAILURE() << "unknown check: " << c.sLine;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Docs, Example, ::testing::ValuesIn(ExampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string s = info.param;
                           std::replace(s.begin(), s.end(), '-', '_');
                           return s;
                         });

// Every script on a page is an include of an example: the block after an
// include mark equals the file, every Q3 block has its mark, and every
// example is shown by some page.
TEST(Manual, ScriptsAreIncludesOfTheTestedExamples) {
  std::set<std::string> setIncluded;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(kDocs)) {
    if (e.path().extension() != ".md") continue;
    const std::vector<std::string> vLines = Lines(ReadText(e.path()));
    for (size_t i = 0; i < vLines.size(); ++i) {
      const std::string& sLine = vLines[i];
      if (sLine.rfind("<!-- include: ", 0) == 0) {
        const std::string sPath = sLine.substr(14, sLine.find(" -->") - 14);
        const fs::path file = fs::weakly_canonical(e.path().parent_path() / sPath);
        ASSERT_TRUE(fs::exists(file)) << e.path() << ": " << sPath;
        ASSERT_LT(i + 1, vLines.size());
        ASSERT_EQ(vLines[i + 1].rfind("```", 0), 0u) << e.path() << ": no block after " << sLine;
        std::string sBlock;
        size_t j = i + 2;
        for (; j < vLines.size() && vLines[j] != "```"; ++j) sBlock += vLines[j] + "\n";
        EXPECT_EQ(sBlock, ReadText(file)) << e.path() << ": the block differs from " << sPath;
        setIncluded.insert(file.parent_path().filename().string());
        i = j;
      } else if (sLine == "```q3") {
        ADD_FAILURE() << e.path() << ":" << i + 1 << ": a script that is not an include of an example";
      }
    }
  }
  for (const std::string& sName : ExampleNames()) {
    EXPECT_EQ(setIncluded.count(sName), 1u) << "no page shows the example " << sName;
    EXPECT_TRUE(fs::exists(kDocs / "examples" / sName / "expect")) << sName << " has no expect file";
  }
}

}  // namespace
