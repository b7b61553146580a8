// Frame capture: PNG frames from the back buffer, the offline-decoded music
// as a WAV file, and the video made from both.
#include "qvdemo/shell/Capture.h"

#include "platform/bass/bass.h"
#include "platform/imagewrite/imagewrite.h"
#include "qvdemo/objects/music/DemoClock.h"
#include "qvengine/core/qvcore.h"

#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qvdemo {

namespace {

const int AUDIO_RATE = 44100;
const size_t MAX_QUEUED_FRAMES = 8;

void PutLE(FILE* pFile, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), pFile);
}

// Whether a program can be found on the PATH.
bool OnPath(const char* pcProgram) {
  const char* pcPath = std::getenv("PATH");
  if (!pcPath) return false;
  std::string strPath = pcPath;
  size_t nStart = 0;
  while (nStart <= strPath.size()) {
    size_t nEnd = strPath.find(':', nStart);
    if (nEnd == std::string::npos) nEnd = strPath.size();
    std::string strDir = strPath.substr(nStart, nEnd - nStart);
    if (strDir.empty()) strDir = ".";
    if (access((strDir + "/" + pcProgram).c_str(), X_OK) == 0) return true;
    nStart = nEnd + 1;
  }
  return false;
}

}  // namespace

CCapture::~CCapture() {
  if (m_Writer.joinable()) {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_bStop = true;
    }
    m_Ready.notify_all();
    m_Writer.join();
  }
  if (m_pWav) std::fclose(m_pWav);
}

int64_t CCapture::AudioFramesAt(int nFrame, int nFps) {
  // Rounded up, so that the clock, which truncates, reads at least n * 1000 / fps.
  return (static_cast<int64_t>(nFrame) * AUDIO_RATE + nFps - 1) / nFps;
}

int CCapture::Open(const std::string& strDir, int nFps, int nUntilMs, bool bQuiet) {
  m_strDir = strDir;
  m_nFps = nFps;
  m_nUntilMs = nUntilMs;
  m_bQuiet = bQuiet;
  std::error_code error;
  std::filesystem::create_directories(strDir, error);
  if (error) {
    std::fprintf(stderr, "qvdemo: cannot create '%s': %s\n", strDir.c_str(), error.message().c_str());
    return 1;
  }
  if (!BASS_QV_SetManualClock(TRUE)) {
    std::fprintf(stderr, "qvdemo: the music library cannot step its clock\n");
    return 1;
  }
  std::string strWav = strDir + "/audio.wav";
  m_pWav = std::fopen(strWav.c_str(), "wb");
  if (!m_pWav) {
    std::fprintf(stderr, "qvdemo: cannot write '%s': %s\n", strWav.c_str(), std::strerror(errno));
    return 1;
  }
  WriteWavHeader();
  QVSetPNGCompression(1);
  m_Writer = std::thread([this]() { Writer(); });
  return 0;
}

void CCapture::WriteWavHeader() {
  const uint32_t dataBytes = static_cast<uint32_t>(m_llAudioFrames * 4);
  std::fseek(m_pWav, 0, SEEK_SET);
  std::fwrite("RIFF", 1, 4, m_pWav);
  PutLE(m_pWav, 36 + dataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, m_pWav);
  PutLE(m_pWav, 16, 4);
  PutLE(m_pWav, 1, 2);  // PCM
  PutLE(m_pWav, 2, 2);  // stereo
  PutLE(m_pWav, AUDIO_RATE, 4);
  PutLE(m_pWav, AUDIO_RATE * 4, 4);
  PutLE(m_pWav, 4, 2);
  PutLE(m_pWav, 16, 2);
  std::fwrite("data", 1, 4, m_pWav);
  PutLE(m_pWav, dataBytes, 4);
  std::fseek(m_pWav, 0, SEEK_END);
}

void CCapture::AdvanceAudio(int nFrame) {
  int64_t llTarget = AudioFramesAt(nFrame, m_nFps);
  int64_t llFrames = llTarget - m_llAudioFrames;
  if (llFrames <= 0) return;
  m_vAudio.assign(static_cast<size_t>(llFrames) * 2, 0);
  BASS_QV_Render(m_vAudio.data(), static_cast<DWORD>(llFrames));
  if (m_pWav && std::fwrite(m_vAudio.data(), 4, static_cast<size_t>(llFrames), m_pWav) != static_cast<size_t>(llFrames))
    m_bFailed = true;
  m_llAudioFrames = llTarget;
}

void CCapture::WriteFrame(int nFrame) {
  qvcore::QVRenderTarget* pBack = qvcore::BackBuffer();
  if (!pBack || !pBack->pSurface) return;
  SFrame frame{nFrame, std::vector<uint32_t>(static_cast<size_t>(pBack->iWidth) * pBack->iHeight)};
  if (FAILED(qvcore::Device()->QVReadPixels(pBack->pSurface, reinterpret_cast<DWORD*>(frame.vPixels.data()), TRUE))) {
    m_bFailed = true;
    return;
  }
  // 0xAARRGGBB values into R, G, B, A bytes.
  for (uint32_t& px : frame.vPixels) {
    uint8_t* p = reinterpret_cast<uint8_t*>(&px);
    uint32_t v = px;
    p[0] = static_cast<uint8_t>(v >> 16);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v);
    p[3] = 0xFF;
  }
  if (m_fnObserver) m_fnObserver(nFrame, frame.vPixels);
  {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Room.wait(lock, [this]() { return m_Queue.size() < MAX_QUEUED_FRAMES; });
    m_Queue.push_back(std::move(frame));
  }
  m_Ready.notify_one();
  ++m_nFramesWritten;
  if (!m_bQuiet && (nFrame % m_nFps == 0))
    std::printf("capture: frame %d, %d.%03d s\n", nFrame, nFrame / m_nFps, (nFrame % m_nFps) * 1000 / m_nFps),
        std::fflush(stdout);
}

void CCapture::Writer() {
  const int w = qvcore::Width(), h = qvcore::Height();
  for (;;) {
    SFrame frame;
    {
      std::unique_lock<std::mutex> lock(m_Mutex);
      m_Ready.wait(lock, [this]() { return m_bStop || !m_Queue.empty(); });
      if (m_Queue.empty()) return;
      frame = std::move(m_Queue.front());
      m_Queue.pop_front();
    }
    m_Room.notify_one();
    char acName[32];
    std::snprintf(acName, sizeof(acName), "/frame-%06d.png", frame.nNumber);
    if (!QVWritePNG((m_strDir + acName).c_str(), w, h, frame.vPixels.data(), w * 4)) {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_bWriteFailed = true;
    }
  }
}

bool CCapture::IsDone(int nFrame) {
  const int64_t llTime = static_cast<int64_t>(nFrame) * 1000 / m_nFps;
  if (m_nUntilMs >= 0 && llTime >= m_nUntilMs) return true;
  if (m_nUntilMs < 0 && llTime >= kLongestCaptureMs) {
    std::fprintf(stderr, "qvdemo: the capture stops after 30 minutes; --until MS captures longer\n");
    return true;
  }
  // The music has ended (a stream at its end, or a module that does not loop).
  if (g_hMusicChannel) {
    DWORD state = BASS_ChannelIsActive(g_hMusicChannel);
    if (state == BASS_ACTIVE_PLAYING)
      m_bMusicSeen = true;
    else if (m_bMusicSeen && state == BASS_ACTIVE_STOPPED)
      return true;
  }
  return false;
}

int CCapture::Finish() {
  // What a listener hears while the last frame is shown completes the audio.
  AdvanceAudio(m_nFramesWritten);
  if (m_pWav) {
    WriteWavHeader();
    if (std::fclose(m_pWav) != 0) m_bFailed = true;
    m_pWav = nullptr;
  }
  if (m_Writer.joinable()) {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_bStop = true;
    }
    m_Ready.notify_all();
    m_Writer.join();
  }
  if (m_bWriteFailed) m_bFailed = true;
  if (m_bFailed) {
    std::fprintf(stderr, "qvdemo: the capture into '%s' is incomplete: a file could not be written\n",
                 m_strDir.c_str());
    return 1;
  }
  if (OnPath("ffmpeg")) MakeVideo();
  if (!m_bQuiet) std::printf("capture: %d frames and audio.wav in %s\n", m_nFramesWritten, m_strDir.c_str());
  return 0;
}

void CCapture::MakeVideo() {
  // The folder name goes to ffmpeg as an argument of its own, never through a shell.
  std::string strFps = std::to_string(m_nFps);
  std::string strFrames = m_strDir + "/frame-%06d.png";
  std::string strAudio = m_strDir + "/audio.wav";
  std::string strVideo = m_strDir + "/demo.mp4";
  const char* apcArgs[] = {"ffmpeg",       "-y",        "-loglevel",       "error",   "-framerate",
                           strFps.c_str(), "-i",        strFrames.c_str(), "-i",      strAudio.c_str(),
                           "-c:v",         "libx264",   "-pix_fmt",        "yuv420p", "-c:a",
                           "aac",          "-shortest", strVideo.c_str(),  nullptr};
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    execvp("ffmpeg", const_cast<char* const*>(apcArgs));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::fprintf(stderr, "qvdemo: ffmpeg could not make %s\n", strVideo.c_str());
  else if (!m_bQuiet)
    std::printf("capture: %s\n", strVideo.c_str());
}

}  // namespace qvdemo
