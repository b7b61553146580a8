// Capture straight to video: the MP4 of a short capture read back (frames,
// length, sound, first picture), --start-at against a run from 0, the
// contact sheet, and the command line.
#include "DemoFolder.h"

#include "platform/imagewrite/imagewrite.h"
#include "platform/videowrite/VideoReader.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/shell/Capture.h"
#include "qvdemo/shell/ContactSheet.h"
#include "qvdemo/shell/Player.h"
#include "tests/common/CommandOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "tests/common/TempFolder.h"

using namespace qvdemo;
using namespace qvtest;

namespace {

// Four flat quarters, red, green, blue and grey, stretched over the screen.
void SaveQuarters(const fs::path& path) {
  std::vector<uint32_t> v(16 * 16);
  const uint32_t aColour[4] = {0xFF0000C0u, 0xFF00C000u, 0xFFC00000u, 0xFF808080u};  // R, G, B, A bytes
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) v[static_cast<size_t>(y) * 16 + x] = aColour[(y >= 8) * 2 + (x >= 8)];
  ASSERT_TRUE(QVWritePNG(path.c_str(), 16, 16, v.data(), 16 * 4));
}

class VideoCapture : public DemoFolder {
 protected:
  SPlayerSetup Capture(int fps, int untilMs) {
    SPlayerSetup setup;
    setup.bCapture = true;
    setup.strCaptureDir = (m_Dir / "out").string();
    setup.nFps = fps;
    setup.nUntilMs = untilMs;
    setup.bQuiet = true;
    return setup;
  }
  // Captures and keeps the frames asked for (all when none are named).
  std::map<int, std::vector<uint32_t>> Run(const SPlayerSetup& setup, std::vector<int> vKeep = {}) {
    std::map<int, std::vector<uint32_t>> frames;
    CPlayer player(setup);
    if (player.Startup() != 0) {
      ADD_FAILURE() << "the player did not start";
      return frames;
    }
    player.Capture()->SetFrameObserver([&](int n, const std::vector<uint32_t>& v) {
      if (vKeep.empty() || std::find(vKeep.begin(), vKeep.end(), n) != vKeep.end()) frames[n] = v;
    });
    if (player.BeginLoop())
      while (player.Pass()) {
      }
    EXPECT_EQ(player.Shutdown(), 0);
    return frames;
  }
};

int Channel(uint32_t px, int c) { return static_cast<int>((px >> (8 * c)) & 0xFF); }

}  // namespace

TEST_F(VideoCapture, TheVideoOfAShortCaptureHasItsFramesLengthSoundAndPictures) {
  SaveQuarters(m_Dir / "pic.png");
  SaveFile("script.q3",
           "demo quarters\nobject music is tune\nmusic.load song.mod\nmusic.play\n"
           "object photo is Image\nphoto.loadimage pic.png\nphoto.fitToScreen\nphoto.blendoff\nphoto.show\n");
  auto frames = Run(Capture(10, 1000), {0});
  ASSERT_EQ(frames.count(0), 1u);
  // The video alone, unless frames or the WAV file are asked for.
  EXPECT_FALSE(fs::exists("out/frame-000000.png"));
  EXPECT_FALSE(fs::exists("out/audio.wav"));

  SVideoInfo info;
  std::vector<uint32_t> vFirst;
  std::string strError;
  ASSERT_TRUE(QVReadVideo("out/demo.mp4", info, &vFirst, strError)) << strError;
  EXPECT_EQ(info.iWidth, 800);
  EXPECT_EQ(info.iHeight, 600);
  EXPECT_EQ(info.nVideoFrames, 11);  // 0, 100, ... 1000 ms
  EXPECT_NEAR(info.dVideoSeconds, 1.1, 1e-6);
  ASSERT_TRUE(info.bAudio);
  EXPECT_NEAR(info.dAudioSeconds, 1.1, 0.15);  // the codec's priming and padding
  // The first picture is the captured back buffer within the codec's loss:
  // small on average, and the flat middle of each quarter close.
  ASSERT_EQ(vFirst.size(), frames[0].size());
  double dSum = 0.0;
  for (size_t i = 0; i < vFirst.size(); ++i)
    for (int c = 0; c < 3; ++c) dSum += std::abs(Channel(vFirst[i], c) - Channel(frames[0][i], c));
  EXPECT_LT(dSum / (3.0 * vFirst.size()), 2.0);
  for (int q = 0; q < 4; ++q) {
    const size_t at = static_cast<size_t>((q / 2) * 300 + 150) * 800 + (q % 2) * 400 + 200;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(Channel(vFirst[at], c), Channel(frames[0][at], c), 4) << q << "," << c;
  }
}

TEST_F(VideoCapture, FramesAndWavOnRequest) {
  SaveFile("script.q3", "demo empty\n");
  SPlayerSetup setup = Capture(10, 200);
  setup.bFrames = true;
  setup.bWav = true;
  Run(setup);
  EXPECT_TRUE(fs::exists("out/demo.mp4"));
  EXPECT_TRUE(fs::exists("out/frame-000002.png"));
  EXPECT_FALSE(fs::exists("out/frame-000003.png"));
  EXPECT_EQ(fs::file_size("out/audio.wav"), 44u + 3u * 4410u * 4u);
}

TEST_F(VideoCapture, StartAtShowsAtItsFirstFrameWhatARunFromZeroShowsThen) {
  for (const char* pcType : {"bitmap", "font", "tune"}) {
    CScriptObject* pObject = CreateObjectByName(pcType);
    if (!pObject) GTEST_SKIP() << "the bundled demo needs the script type '" << pcType << "'";
    delete pObject;
  }
  CopyBundledDemo();
  // 5000 ms: the sky half faded in, the title spinning into place.
  auto fromZero = Run(Capture(5, 5000), {25});
  SPlayerSetup setup = Capture(5, 5000);
  setup.nStartAtMs = 5000;
  auto started = Run(setup);
  ASSERT_EQ(fromZero.count(25), 1u);
  ASSERT_EQ(started.size(), 1u) << "--until 5000 from 5000: one frame";
  ASSERT_EQ(started.count(0), 1u);
  int nDiffer = 0;
  for (size_t i = 0; i < started[0].size(); ++i) nDiffer += started[0][i] != fromZero[25][i];
  EXPECT_EQ(nDiffer, 0);
  // The same picture, and not a black one.
  int nLit = 0;
  for (uint32_t px : started[0]) nLit += (px & 0xFFFFFF) != 0;
  EXPECT_GT(nLit, 100000);
  // The video starts there too: its sound covers the one frame shown.
  SVideoInfo info;
  std::string strError;
  ASSERT_TRUE(QVReadVideo("out/demo.mp4", info, nullptr, strError)) << strError;
  EXPECT_EQ(info.nVideoFrames, 1);
}

namespace {

// The picture of a frame at another size averaged to 800 x 600 by area
// (each output pixel the mean of the frame's pixels it covers), as R, G, B.
std::vector<double> ToDesignSize(const std::vector<uint8_t>& v, int iWidth, int iX0, int iPictureWidth,
                                 int iPictureHeight) {
  std::vector<double> out(800 * 600 * 3, 0.0);
  const double sx = iPictureWidth / 800.0, sy = iPictureHeight / 600.0;
  auto weight = [](double a, double b, int s) { return std::max(0.0, std::min(b, s + 1.0) - std::max(a, double(s))); };
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      for (int j = int(y * sy); j < std::min(iPictureHeight, int(std::ceil((y + 1) * sy))); ++j)
        for (int i = int(x * sx); i < std::min(iPictureWidth, int(std::ceil((x + 1) * sx))); ++i) {
          const double w = weight(y * sy, (y + 1) * sy, j) * weight(x * sx, (x + 1) * sx, i) / (sx * sy);
          for (int c = 0; c < 3; ++c)
            out[(size_t(y) * 800 + x) * 3 + c] += w * v[(size_t(j) * iWidth + iX0 + i) * 3 + c];
        }
  return out;
}

// One frame of the demo in dir at iMs, captured by the program at a size
// (a process of its own: effects keep state for their process), as R, G, B
// bytes.
std::vector<uint8_t> CaptureFrame(const fs::path& dir, int iMs, const std::string& strSize) {
  const fs::path out = dir / ("out-" + std::to_string(iMs) + "-" + strSize);
  const std::string cmd = "cd " + dir.string() + " && " QV_BIN_DIR "/qvdemo --capture " + out.string() +
                          " --fps 5 --start-at " + std::to_string(iMs) + " --until " + std::to_string(iMs) +
                          " --frames --no-video --size " + strSize + " demo >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  qvtest::SCommandResult rgb = qvtest::RunCommand("convert " + (out / "frame-000000.png").string() + " -depth 8 rgb:-");
  fs::remove_all(out);
  return std::vector<uint8_t>(rgb.out.begin(), rgb.out.end());
}

}  // namespace

// The bundled demo captured at twice the size (and at 1.5 times, between
// black bars), averaged back to 800 x 600, is the picture captured at
// 800 x 600: a frame of every part within a mean of 3 levels per channel.
TEST(CaptureProgram, TheBundledDemoAtALargerSizeAveragesToItsDesignPicture) {
  if (qvtest::RunCommand("convert -version").status != 0) GTEST_SKIP() << "needs ImageMagick to read the frames";
  const fs::path dir = fs::temp_directory_path() / ("qvcapture-size-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "demo");
  for (const fs::directory_entry& e : fs::directory_iterator(QV_SOURCE_DIR "/examples/demo"))
    if (e.path().extension() != ".log") fs::copy_file(e.path(), dir / "demo" / e.path().filename());
  // A frame in each part: intro, groove, lead, lead 2, break, finale, coda;
  // 1.5 times on every other part.
  const int aiMs[] = {5000, 11000, 19000, 27000, 34000, 42000, 51000};
  const struct {
    const char* pcSize;
    int iWidth, iX0, iPictureWidth, iPictureHeight;
  } sizes[] = {{"1600x1200", 1600, 0, 1600, 1200}, {"1300x900", 1300, 50, 1200, 900}};
  for (size_t nPart = 0; nPart < std::size(aiMs); ++nPart) {
    const int iMs = aiMs[nPart];
    std::vector<uint8_t> plain = CaptureFrame(dir, iMs, "800x600");
    ASSERT_EQ(plain.size(), 800u * 600 * 3) << iMs;
    for (const auto& size : sizes) {
      if (nPart % 2 == 1 && size.iWidth == 1300) continue;
      std::vector<uint8_t> scaled = CaptureFrame(dir, iMs, size.pcSize);
      ASSERT_EQ(scaled.size(), size_t(size.iWidth) * size.iPictureHeight * 3) << iMs << " " << size.pcSize;
      std::vector<double> design = ToDesignSize(scaled, size.iWidth, size.iX0, size.iPictureWidth, size.iPictureHeight);
      double dSum = 0.0;
      for (size_t i = 0; i < plain.size(); ++i) dSum += std::abs(design[i] - plain[i]);
      const double dMean = dSum / double(plain.size());
      EXPECT_LE(dMean, 3.0) << iMs << " ms at " << size.pcSize;
      std::printf("%d ms at %s: mean absolute difference %.2f levels\n", iMs, size.pcSize, dMean);
      // The bars are black.
      if (size.iX0 > 0) {
        for (size_t at : {size_t(450) * size.iWidth + 10, size_t(450) * size.iWidth + size.iWidth - 10})
          for (int c = 0; c < 3; ++c) EXPECT_EQ(scaled[at * 3 + c], 0) << iMs;
      }
    }
  }
  fs::remove_all(dir);
}

// In the 3D coda the script moves the camera by a function that runs after the
// scene has drawn, so a running demo shows each move one frame on: the first
// frame after --start-at must show the camera there too.
TEST_F(VideoCapture, StartAtInTheSceneShowsWhatAPlayingRunShows) {
  for (const char* pcType : {"bitmap", "font", "tune", "Scene", "SceneObj"}) {
    CScriptObject* pObject = CreateObjectByName(pcType);
    if (!pObject) GTEST_SKIP() << "the bundled demo needs the script type '" << pcType << "'";
    delete pObject;
  }
  CopyBundledDemo();
  SPlayerSetup playing = Capture(5, 51000);
  playing.nStartAtMs = 50000;
  auto fromBefore = Run(playing, {5});
  SPlayerSetup setup = Capture(5, 51000);
  setup.nStartAtMs = 51000;
  auto started = Run(setup);
  ASSERT_EQ(fromBefore.count(5), 1u);
  ASSERT_EQ(started.count(0), 1u);
  int nDiffer = 0;
  for (size_t i = 0; i < started[0].size(); ++i) nDiffer += started[0][i] != fromBefore[5][i];
  EXPECT_EQ(nDiffer, 0);
}

TEST(ContactSheet, LaysFramesOutInRowsOfFourWithTheirTimesUnderThem) {
  EXPECT_EQ(CContactSheet::TimeText(0), "0:00");
  EXPECT_EQ(CContactSheet::TimeText(4000), "0:04");
  EXPECT_EQ(CContactSheet::TimeText(65999), "1:05");
  CContactSheet sheet;
  for (int i = 0; i < 5; ++i)
    sheet.Add(i * 4000, std::vector<uint32_t>(800 * 600, 0xFF000000u | static_cast<uint32_t>(40 * (i + 1))), 800, 600);
  int w = 0, h = 0;
  std::vector<uint32_t> v = sheet.Compose(w, h);
  EXPECT_EQ(w, 8 + 4 * (200 + 8));
  EXPECT_EQ(h, 8 + 2 * (150 + 20 + 8));
  auto At = [&](int x, int y) { return v[static_cast<size_t>(y) * w + x]; };
  for (int i = 0; i < 5; ++i) {
    const int x0 = 8 + (i % 4) * 208, y0 = 8 + (i / 4) * 178;
    EXPECT_EQ(At(x0 + 100, y0 + 75), 0xFF000000u | static_cast<uint32_t>(40 * (i + 1))) << i;
    int nInk = 0;
    for (int y = y0 + 150; y < y0 + 170; ++y)
      for (int x = x0; x < x0 + 200; ++x) nInk += At(x, y) == 0xFFFFFFFFu;
    // "0:0N": four characters of 3 x 5 dots, each dot 3 x 3 pixels.
    EXPECT_GT(nInk, 4 * 9 * 5) << i;
    EXPECT_LT(nInk, 4 * 9 * 15) << i;
  }
}

TEST(CaptureProgram, WritesTheVideoAndTheOverviewFromTheCommandLine) {
  const qvtest::CTempFolder temp("qvcapture-video");
  const fs::path dir = temp.Path();
  fs::create_directories(dir / "demo");
  for (const fs::directory_entry& e : fs::directory_iterator(QV_SOURCE_DIR "/examples/demo"))
    if (e.path().extension() != ".log") fs::copy_file(e.path(), dir / "demo" / e.path().filename());
  const std::string cmd = "cd " + dir.string() +
                          " && " QV_BIN_DIR
                          "/qvdemo --capture out --fps 5 --until 8000 --overview sheet.png demo >out.txt 2>err.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFile(dir / "err.txt");
  SVideoInfo info;
  std::string strError;
  ASSERT_TRUE(QVReadVideo((dir / "out/demo.mp4").string(), info, nullptr, strError)) << strError;
  EXPECT_EQ(info.nVideoFrames, 41);
  EXPECT_TRUE(info.bAudio);
  // The codecs are said on standard error; no progress line without a
  // terminal this short.
  EXPECT_NE(ReadFile(dir / "err.txt").find("video "), std::string::npos) << ReadFile(dir / "err.txt");
  // Frames at 0, 4 and 8 s: one row of three.
  const std::string png = ReadFile(dir / "sheet.png");
  ASSERT_GT(png.size(), 24u);
  auto Be32 = [&](size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(Be32(16), 8 + 3 * 208);
  EXPECT_EQ(Be32(20), 8 + 178);
}
