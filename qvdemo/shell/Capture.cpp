// Frame capture: PNG frames from the back buffer, the offline-decoded music
// as a WAV file, and the video made from both.
#include "qvdemo/shell/Capture.h"

#include "platform/bass/bass.h"
#include "platform/imagewrite/imagewrite.h"
#include "qvdemo/objects/music/DemoClock.h"
#include "qvengine/core/qvcore.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qvdemo {

namespace {

const int AUDIO_RATE = 44100;
const size_t MAX_QUEUED_FRAMES = 8;
const int WAV_HEADER_SIZE = 44;

void PutLE(uint8_t* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Writes all of n bytes unless the system refuses; the bytes written.
size_t WriteAll(int fd, const void* pData, size_t n) {
  const auto* p = static_cast<const uint8_t*>(pData);
  size_t nDone = 0;
  while (nDone < n) {
    ssize_t r = write(fd, p + nDone, n - nDone);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    nDone += static_cast<size_t>(r);
  }
  return nDone;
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

std::string FrameName(int nFrame) {
  char acName[32];
  std::snprintf(acName, sizeof(acName), "frame-%06d.png", nFrame);
  return acName;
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
  if (m_iWav >= 0) close(m_iWav);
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
  m_iWav = open(strWav.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (m_iWav < 0 || !WriteWavHeader() || lseek(m_iWav, WAV_HEADER_SIZE, SEEK_SET) != WAV_HEADER_SIZE) {
    std::fprintf(stderr, "qvdemo: cannot write '%s': %s\n", strWav.c_str(), std::strerror(errno));
    return 1;
  }
  QVSetPNGCompression(1);
  m_Writer = std::thread([this]() { Writer(); });
  return 0;
}

bool CCapture::WriteWavHeader() {
  // Whole sample frames only: a frame cut off by a failed write is not
  // counted, and the file is cut to match.
  const uint32_t dataBytes = static_cast<uint32_t>(m_llAudioBytesOnDisk / 4 * 4);
  uint8_t header[WAV_HEADER_SIZE];
  std::memcpy(header, "RIFF", 4);
  PutLE(header + 4, 36 + dataBytes, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLE(header + 16, 16, 4);
  PutLE(header + 20, 1, 2);  // PCM
  PutLE(header + 22, 2, 2);  // stereo
  PutLE(header + 24, AUDIO_RATE, 4);
  PutLE(header + 28, AUDIO_RATE * 4, 4);
  PutLE(header + 32, 4, 2);
  PutLE(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  PutLE(header + 40, dataBytes, 4);
  // The header's place exists from the start, so rewriting it needs no room
  // on a full disk.
  return pwrite(m_iWav, header, sizeof(header), 0) == static_cast<ssize_t>(sizeof(header));
}

void CCapture::Fail(const std::string& strFile, int iError) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (m_bFailed) return;
  m_strFailure = "cannot write '" + strFile + "': " + std::strerror(iError);
  m_bFailed = true;
}

void CCapture::AdvanceAudio(int nFrame) {
  int64_t llTarget = AudioFramesAt(nFrame, m_nFps);
  int64_t llFrames = llTarget - m_llAudioFrames;
  if (llFrames <= 0 || m_bFailed) return;
  m_vAudio.assign(static_cast<size_t>(llFrames) * 2, 0);
  BASS_QV_Render(m_vAudio.data(), static_cast<DWORD>(llFrames));
  m_llAudioFrames = llTarget;
  if (m_iWav < 0) return;
  const size_t nBytes = static_cast<size_t>(llFrames) * 4;
  errno = 0;
  const size_t nDone = WriteAll(m_iWav, m_vAudio.data(), nBytes);
  m_llAudioBytesOnDisk += static_cast<int64_t>(nDone);
  if (nDone != nBytes) Fail(m_strDir + "/audio.wav", errno ? errno : EIO);
}

void CCapture::WriteFrame(int nFrame) {
  if (m_bFailed) return;
  qvcore::QVRenderTarget* pBack = qvcore::BackBuffer();
  if (!pBack || !pBack->pSurface) return;
  SFrame frame{nFrame, std::vector<uint32_t>(static_cast<size_t>(pBack->iWidth) * pBack->iHeight)};
  if (FAILED(qvcore::Device()->QVReadPixels(pBack->pSurface, reinterpret_cast<DWORD*>(frame.vPixels.data()), TRUE))) {
    Fail(m_strDir + "/" + FrameName(nFrame), EIO);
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
    // After a failed write the frames still queued are dropped, so that the
    // frames on disk run without a gap.
    if (m_bFailed) continue;
    const std::string strPath = m_strDir + "/" + FrameName(frame.nNumber);
    errno = 0;
    if (QVWritePNG(strPath.c_str(), w, h, frame.vPixels.data(), w * 4)) {
      ++m_nFramesOnDisk;
      continue;
    }
    const int iError = errno ? errno : EIO;
    // What part of the frame reached the disk is no picture.
    unlink(strPath.c_str());
    Fail(strPath, iError);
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

void CCapture::CloseWav() {
  if (m_iWav < 0) return;
  const std::string strWav = m_strDir + "/audio.wav";
  // Drop a sample frame cut off by a failed write, then state what is there.
  if (ftruncate(m_iWav, WAV_HEADER_SIZE + m_llAudioBytesOnDisk / 4 * 4) != 0) Fail(strWav, errno);
  if (!WriteWavHeader()) Fail(strWav, errno ? errno : EIO);
  if (close(m_iWav) != 0) Fail(strWav, errno);
  m_iWav = -1;
}

int CCapture::Finish(const char* pcStopped) {
  // What a listener hears while the last frame is shown completes the audio.
  AdvanceAudio(m_nFramesWritten);
  if (m_Writer.joinable()) {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_bStop = true;
    }
    m_Ready.notify_all();
    m_Writer.join();
  }
  CloseWav();
  if (pcStopped || m_bFailed) {
    Report(pcStopped ? pcStopped : m_strFailure.c_str());
    return 1;
  }
  if (OnPath("ffmpeg")) MakeVideo();
  if (!m_bQuiet) std::printf("capture: %d frames and audio.wav in %s\n", m_nFramesWritten, m_strDir.c_str());
  return 0;
}

void CCapture::Report(const char* pcStopped) {
  std::fprintf(stderr, "qvdemo: the capture into '%s' stopped: %s\n", m_strDir.c_str(), pcStopped);
  if (m_bFailed && pcStopped != m_strFailure.c_str()) std::fprintf(stderr, "qvdemo: %s\n", m_strFailure.c_str());
  const int nFrames = m_nFramesOnDisk;
  const int64_t llMs = m_llAudioBytesOnDisk / 4 * 1000 / AUDIO_RATE;
  std::string strFrames =
      nFrames == 0   ? std::string("no frames")
      : nFrames == 1 ? "1 frame (" + FrameName(0) + ")"
                     : std::to_string(nFrames) + " frames (" + FrameName(0) + " to " + FrameName(nFrames - 1) + ")";
  std::fprintf(stderr, "qvdemo: written to '%s': %s and audio.wav (%lld.%03lld s)\n", m_strDir.c_str(),
               strFrames.c_str(), static_cast<long long>(llMs / 1000), static_cast<long long>(llMs % 1000));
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
