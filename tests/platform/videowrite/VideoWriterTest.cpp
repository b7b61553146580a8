// The video writer: frames and sound in, an MP4 out whose tracks, length and
// pictures read back as they went in, also when the file was cut short.
#include "platform/videowrite/VideoReader.h"
#include "platform/videowrite/VideoWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/common/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const int W = 160, H = 120, FPS = 25, RATE = 44100;

// A picture of four flat quarters: red, green, blue and grey, so that the
// colours survive the codec's chroma subsampling away from the edges.
std::vector<uint32_t> Quarters() {
  std::vector<uint32_t> v(static_cast<size_t>(W) * H);
  const uint32_t aColour[4] = {0xFF0000C0u, 0xFF00C000u, 0xFFC00000u, 0xFF808080u};  // R, G, B, A bytes
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) v[static_cast<size_t>(y) * W + x] = aColour[(y >= H / 2) * 2 + (x >= W / 2)];
  return v;
}

class VideoWriter : public ::testing::Test {
 protected:
  // n frames and the sound of n frames (a 441 Hz tone).
  void WriteFrames(CVideoWriter& writer, int n) {
    const std::vector<uint32_t> vPicture = Quarters();
    std::vector<int16_t> vSound(2 * RATE / FPS);
    for (int i = 0; i < n; ++i) {
      for (size_t k = 0; k < vSound.size() / 2; ++k)
        vSound[2 * k] = vSound[2 * k + 1] = static_cast<int16_t>(8000 * std::sin(6.2831853 * 441.0 * k / RATE));
      ASSERT_TRUE(writer.WriteAudio(vSound.data(), vSound.size() / 2));
      ASSERT_TRUE(writer.WriteFrame(reinterpret_cast<const uint8_t*>(vPicture.data()), W * 4)) << writer.Error();
    }
  }
  const qvtest::CTempFolder m_Temp{"qvvideo"};
  const fs::path m_Dir = m_Temp.Path();
};

}  // namespace

TEST_F(VideoWriter, FramesAndSoundReadBackAsTheyWentIn) {
  CVideoWriter writer;
  const std::string strPath = (m_Dir / "a.mp4").string();
  ASSERT_TRUE(writer.Open(strPath, W, H, FPS, RATE)) << writer.Error();
  EXPECT_FALSE(writer.VideoCodec().empty());
  EXPECT_FALSE(writer.AudioCodec().empty());
  WriteFrames(writer, 50);
  ASSERT_TRUE(writer.Close()) << writer.Error();

  SVideoInfo info;
  std::vector<uint32_t> vFirst;
  std::string strError;
  ASSERT_TRUE(QVReadVideo(strPath, info, &vFirst, strError)) << strError;
  EXPECT_EQ(info.iWidth, W);
  EXPECT_EQ(info.iHeight, H);
  EXPECT_EQ(info.nVideoFrames, 50);
  EXPECT_NEAR(info.dVideoSeconds, 2.0, 1e-6);
  EXPECT_TRUE(info.bAudio);
  // The sound codec adds its priming and pads its last frame: a few of its
  // 1024-sample frames more at most.
  EXPECT_NEAR(info.dAudioSeconds, 2.0, 0.15);
  // In the middle of each quarter the colour comes back within a few units.
  const std::vector<uint32_t> vIn = Quarters();
  ASSERT_EQ(vFirst.size(), vIn.size());
  for (int q = 0; q < 4; ++q) {
    const size_t at = static_cast<size_t>((q / 2) * H / 2 + H / 4) * W + (q % 2) * W / 2 + W / 4;
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(static_cast<int>((vFirst[at] >> (8 * c)) & 0xFF), static_cast<int>((vIn[at] >> (8 * c)) & 0xFF), 6)
          << "quarter " << q << " channel " << c;
  }
}

TEST_F(VideoWriter, AFileCutShortPlaysUpToItsLastWholeFragment) {
  // The writer is never closed (as when the process is killed): what reached
  // the disk in whole fragments still reads.
  const std::string strPath = (m_Dir / "cut.mp4").string();
  {
    auto* pWriter = new CVideoWriter;  // left open on purpose, then leaked by a fork's exit
    pid_t pid = fork();
    if (pid == 0) {
      if (!pWriter->Open(strPath, W, H, FPS, RATE)) _exit(2);
      WriteFrames(*pWriter, 130);  // key frames every 50: two whole fragments and a part
      _exit(0);
    }
    delete pWriter;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  SVideoInfo info;
  std::string strError;
  ASSERT_TRUE(QVReadVideo(strPath, info, nullptr, strError)) << strError;
  EXPECT_GE(info.nVideoFrames, 50);
  EXPECT_LE(info.nVideoFrames, 130);
}

TEST_F(VideoWriter, AFolderThatCannotBeWrittenIsSaidAtOpen) {
  CVideoWriter writer;
  EXPECT_FALSE(writer.Open((m_Dir / "no/such/folder/a.mp4").string(), W, H, FPS, RATE));
  EXPECT_NE(writer.Error().find("cannot write"), std::string::npos) << writer.Error();
  EXPECT_FALSE(writer.IsOpen());
}
