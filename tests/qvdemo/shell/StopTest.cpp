// The player's program stopped early: by a full disk during a capture and by
// SIGINT or SIGTERM at any moment, loading included. Every file it began is
// complete and valid afterwards, and it says what it wrote.
#include "platform/videowrite/VideoReader.h"
#include "tests/common/FileContents.h"
#include "tests/qvdemo/shell/DemoFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/common/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using qvtest::ReadFile;
using qvtest::WriteFile;

uint32_t LE32(const std::string& s, size_t at) {
  uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(s[at + i]);
  return u;
}

uint32_t BE32(const std::string& s, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u = (u << 8) | static_cast<unsigned char>(s[at + i]);
  return u;
}

class Stop : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_Dir / "demo");
    ASSERT_NO_FATAL_FAILURE(qvtest::WriteShortSong(m_Dir / "demo/song.mod"));
  }

  // Starts qvdemo with these arguments in the test folder, its standard
  // error into a file; with a file-size limit when limit > 0.
  pid_t Start(const std::vector<std::string>& vArgs, rlim_t limit = 0) {
    std::vector<std::string> vAll = {QV_BIN_DIR "/qvdemo"};
    vAll.insert(vAll.end(), vArgs.begin(), vArgs.end());
    std::vector<char*> vArgv;
    for (std::string& a : vAll) vArgv.push_back(a.data());
    vArgv.push_back(nullptr);
    const std::string strErr = (m_Dir / "stderr.txt").string();
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(m_Dir.c_str()) != 0) _exit(126);
      int fd = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 2);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      if (limit > 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit r = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
      }
      execv(vArgv[0], vArgv.data());
      _exit(127);
    }
    return pid;
  }

  // The exit status, or -1 when the program did not end within a minute
  // (it is then killed) or ended by a signal.
  static int Wait(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 600; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }

  // Waits until the condition holds; false after a minute.
  template <class F>
  static bool WaitUntil(F fnCondition) {
    for (int i = 0; i < 600; ++i) {
      if (fnCondition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // The video's top-level boxes fill the file exactly, and a file cut short
  // ends with a fragment's media data, not inside a box.
  static void ExpectWholeBoxes(const std::string& mp4) {
    size_t nAt = 0;
    std::string strLast;
    while (nAt + 8 <= mp4.size()) {
      const uint64_t ullSize = BE32(mp4, nAt);
      ASSERT_GE(ullSize, 8u) << "a box of 64-bit size or none at " << nAt;
      strLast = mp4.substr(nAt + 4, 4);
      nAt += ullSize;
    }
    EXPECT_EQ(nAt, mp4.size()) << "the last box, " << strLast << ", is cut";
    EXPECT_TRUE(strLast == "mdat" || strLast == "mfra") << strLast;
  }

  // What a capture left: the frames on disk run from 0 without a gap, each a
  // whole PNG; the WAV header states what the file holds; the video reads
  // back, and after a stop that no failed write cut short it holds every
  // frame; the message says how many frames were written.
  void ExpectValidCapture(const std::string& strError, bool bVideoWhole) {
    int nFrames = 0;
    for (;; ++nFrames) {
      char acName[32];
      std::snprintf(acName, sizeof(acName), "out/frame-%06d.png", nFrames);
      if (!fs::exists(m_Dir / acName)) break;
      std::string png = ReadFile(m_Dir / acName);
      ASSERT_GT(png.size(), 20u);
      EXPECT_EQ(png.substr(png.size() - 12, 8), std::string("\0\0\0\0IEND", 8)) << acName;
    }
    size_t nPngs = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(m_Dir / "out")) nPngs += e.path().extension() == ".png";
    EXPECT_EQ(nPngs, static_cast<size_t>(nFrames)) << "a frame missing in between";
    std::string wav = ReadFile(m_Dir / "out/audio.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(LE32(wav, 4), wav.size() - 8);
    EXPECT_EQ(LE32(wav, 40), wav.size() - 44);
    EXPECT_EQ((wav.size() - 44) % 4, 0u);
    const std::string strWritten = nFrames == 0   ? "no frames"
                                   : nFrames == 1 ? "1 frame"
                                                  : std::to_string(nFrames) + " frames";
    EXPECT_NE(strError.find("written to '" + (m_Dir / "out").string() + "': " + strWritten), std::string::npos)
        << strError;
    if (!fs::exists(m_Dir / "out/demo.mp4")) {
      // A video without a whole frame is not left behind, and the message
      // says so.
      EXPECT_NE(strError.find("no demo.mp4 (no frame written whole)"), std::string::npos) << strError;
      if (bVideoWhole) {
        EXPECT_EQ(nFrames, 0);
      }
      return;
    }
    EXPECT_TRUE(nFrames > 0 || !bVideoWhole) << "a video without a frame was left behind";
    ExpectWholeBoxes(ReadFile(m_Dir / "out/demo.mp4"));
    SVideoInfo info;
    std::string strVideoError;
    ASSERT_TRUE(QVReadVideo((m_Dir / "out/demo.mp4").string(), info, nullptr, strVideoError)) << strVideoError;
    if (bVideoWhole) {
      EXPECT_EQ(info.nVideoFrames, nFrames);
      const std::string strVideo =
          nFrames == 1 ? "demo.mp4 (1 frame," : "demo.mp4 (" + std::to_string(nFrames) + " frames,";
      EXPECT_NE(strError.find(strVideo), std::string::npos) << strError;
    }
  }

  const qvtest::CTempFolder m_Temp{"qvstop"};
  const fs::path m_Dir = m_Temp.Path();
};

const char* const MUSIC_SCRIPT = "demo music\nobject music is tune\nmusic.load song.mod\nmusic.play\n";

}  // namespace

TEST_F(Stop, AFullDiskEndsTheCaptureWithEveryFileValid) {
  WriteFile(m_Dir / "demo/script.q3", MUSIC_SCRIPT);
  // The file-size limit stands for the full disk. At 10 frames a second the
  // audio file outgrows 64 KB at its fourth frame; at 1000 the first frame's
  // picture outgrows 2 KB before the audio does.
  struct {
    const char* pcFps;
    rlim_t limit;
    const char* pcFile;
  } aCases[] = {{"10", 64 * 1024, "audio.wav"}, {"1000", 2048, "frame-"}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.pcFps << " fps, limit " << c.limit);
    fs::remove_all(m_Dir / "out");
    const int iStatus =
        Wait(Start({"--capture", "out", "--frames", "--wav", "--fps", c.pcFps, "--until", "2000", "demo"}, c.limit));
    const std::string strError = ReadFile(m_Dir / "stderr.txt");
    EXPECT_EQ(iStatus, 1) << strError;
    EXPECT_NE(strError.find("cannot write '" + (m_Dir / "out").string() + "/" + c.pcFile), std::string::npos)
        << strError;
    EXPECT_NE(strError.find("File too large"), std::string::npos) << strError;
    ExpectValidCapture(strError, false);
    EXPECT_FALSE(fs::exists(m_Dir / "out/frame-000019.png"));  // it stopped at the failure
  }
}

TEST_F(Stop, AFullDiskEndsAVideoCaptureWithTheFragmentsWrittenPlayable) {
  WriteFile(m_Dir / "demo/script.q3", MUSIC_SCRIPT);
  // The video alone: 64 KB hold its first fragment but not 8 s.
  const int iStatus = Wait(Start({"--capture", "out", "--fps", "10", "--until", "8000", "demo"}, 64 * 1024));
  const std::string strError = ReadFile(m_Dir / "stderr.txt");
  EXPECT_EQ(iStatus, 1) << strError;
  EXPECT_NE(strError.find("cannot write '" + (m_Dir / "out/demo.mp4").string() + "'"), std::string::npos) << strError;
  EXPECT_NE(strError.find("File too large"), std::string::npos) << strError;
  EXPECT_NE(strError.find("written to '" + (m_Dir / "out").string() + "': demo.mp4 (up to its last whole fragment)"),
            std::string::npos)
      << strError;
  // The file ends with its last whole fragment, not inside one.
  ExpectWholeBoxes(ReadFile(m_Dir / "out/demo.mp4"));
  SVideoInfo info;
  std::string strVideoError;
  ASSERT_TRUE(QVReadVideo((m_Dir / "out/demo.mp4").string(), info, nullptr, strVideoError)) << strVideoError;
  // What was written before the failure plays; the 8 s do not fit.
  EXPECT_GT(info.nVideoFrames, 0);
  EXPECT_LT(info.nVideoFrames, 81);
}

TEST_F(Stop, SigintAndSigtermEndThePlayerAtAnyMomentLoadingIncluded) {
  // A loop of two billion passes while loading takes far longer than any test.
  const std::string strLongLoad = "macro idle\nat ms 0\ndemo long\nloop idle for 2000000000 times\n";
  struct {
    const char* pcWhat;
    int iSignal;
    std::string strScript;
    std::vector<std::string> vArgs;
    const char* pcWaitFor;  // the file whose existence shows the moment has come
  } aCases[] = {
      {"capture, loading", SIGTERM, strLongLoad, {"--capture", "out", "--frames", "--wav", "demo"}, "demo/script.cq3"},
      {"window, loading", SIGINT, strLongLoad, {"--window", "demo"}, "demo/script.cq3"},
      {"capture, frames",
       SIGINT,
       MUSIC_SCRIPT,
       {"--capture", "out", "--frames", "--wav", "--fps", "10", "demo"},
       "out/frame-000003.png"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pcWhat);
    fs::remove_all(m_Dir / "out");
    fs::remove(m_Dir / "demo/script.cq3");
    fs::remove(m_Dir / "demo/DizizeDa.log");
    WriteFile(m_Dir / "demo/script.q3", c.strScript);
    pid_t pid = Start(c.vArgs);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(m_Dir / c.pcWaitFor); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(pid, c.iSignal), 0);
    const int iStatus = Wait(pid);
    const std::string strError = ReadFile(m_Dir / "stderr.txt");
    const std::string strName = c.iSignal == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_EQ(iStatus, 1) << strError;
    EXPECT_NE(strError.find("interrupted by " + strName), std::string::npos) << strError;
    if (c.strScript == strLongLoad) {
      EXPECT_NE(ReadFile(m_Dir / "demo/DizizeDa.log").find("VM: Run interrupted by " + strName), std::string::npos);
    }
    if (c.vArgs[0] == "--capture") {
      ExpectValidCapture(strError, true);
    }
  }
}

TEST_F(Stop, AFifoAsScriptOrArchiveIsRefusedInsteadOfWaitedOn) {
  // Opening a FIFO for reading waits for a writer; the player would hang
  // there, deaf to signals. Should it wait, a writer comes after ten
  // seconds, and the player reads an empty script instead of refusing it.
  ASSERT_EQ(mkfifo((m_Dir / "demo/script.q3").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((m_Dir / "demo/demo.dat").c_str(), 0644), 0);
  pid_t pid = Start({"--capture", "out", "--no-video", "--wav", "demo"});
  std::atomic<bool> bDone{false};
  std::thread rescuer([&] {
    for (int i = 0; i < 100 && !bDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const char* pcName : {"demo/script.q3", "demo/demo.dat"}) {
      const int fd = open((m_Dir / pcName).c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
  });
  const int iStatus = Wait(pid);
  bDone = true;
  rescuer.join();
  const std::string strError = ReadFile(m_Dir / "stderr.txt");
  EXPECT_EQ(iStatus, 1) << strError;
  EXPECT_NE(strError.find("Could not open file 'script.q3': not a regular file."), std::string::npos) << strError;
  EXPECT_NE(strError.find("archive 'demo.dat': it cannot be opened: not a regular file"), std::string::npos)
      << strError;
}
