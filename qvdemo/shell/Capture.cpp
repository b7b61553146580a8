// Frame capture: the back buffer and the offline-decoded music encoded into a
// video beside the rendering; PNG frames, a WAV file and a contact sheet on
// request. Every way a capture ends goes through Finish, which leaves each
// file it began valid.
#include "qvdemo/shell/Capture.h"

#include "platform/bass/bass.h"
#include "platform/imagewrite/imagewrite.h"
#include "qvdemo/objects/music/DemoClock.h"
#include "qvengine/core/qvcore.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qvdemo {

namespace {

// Sample frames per second of the rendered music; each frame is two 16-bit samples, 4 bytes, which
// is why byte counts below divide or multiply by 4.
const int AUDIO_RATE = 44100;
// The most frames or sound pieces waiting for the writer thread; Queue blocks the rendering side
// beyond this, so memory stays bounded when encoding falls behind.
const size_t MAX_QUEUED_FRAMES = 8;
// The size of the PCM WAV header; sample data starts right after it.
const int WAV_HEADER_SIZE = 44;

// Stores value low byte first; 44100 (0xAC44) in 4 bytes becomes 0x44, 0xAC, 0x00, 0x00.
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

// Six digits, zero-padded, so the files sort in frame order: frame 42 is frame-000042.png.
std::string FrameName(int nFrame) {
  char acName[32];
  std::snprintf(acName, sizeof(acName), "frame-%06d.png", nFrame);
  return acName;
}

// Frames a second measured over the whole capture so far.
double Rate(int nFrames, std::chrono::steady_clock::time_point tStart) {
  const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
  return dSeconds > 0.0 ? nFrames / dSeconds : 0.0;
}

// Rounds to the nearest second and shows minutes:seconds; 125.6 s becomes 126 and then "2:06".
std::string Clock(double dSeconds) {
  const long long s = static_cast<long long>(dSeconds + 0.5);
  char acText[32];
  std::snprintf(acText, sizeof(acText), "%lld:%02lld", s / 60, s % 60);
  return acText;
}

// "1.250 s" for a length in milliseconds.
std::string Seconds(int64_t llMs) {
  char acText[40];
  std::snprintf(acText, sizeof(acText), "%lld.%03lld s", static_cast<long long>(llMs / 1000),
                static_cast<long long>(llMs % 1000));
  return acText;
}

// Time between progress lines when standard error is no terminal.
const auto REPORT_EVERY = std::chrono::seconds(5);
// The contact sheet takes one frame from each 4000 ms window of demo time.
const int SHEET_EVERY_MS = 4000;

}  // namespace

// Stops the writer as Finish does; the writer returns only once the queue is empty, so queued
// items are still handled. The WAV descriptor is closed without its header being rewritten.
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

// Only stores the choices; Open and the writer act on them.
void CCapture::SetFiles(bool bFrames, bool bWav, const std::string& strOverview, bool bVideo) {
  m_bVideo = bVideo;
  m_bFrames = bFrames;
  m_bWav = bWav;
  m_strOverview = strOverview;
}

// Files are opened before the writer thread starts, so an early return leaves no thread to stop;
// on success m_Queue and m_bStop are shared with that thread under m_Mutex.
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
  // At the design size the output is rebuilt from the core's width and height, so its picture
  // fields agree with a frame read whole from the back buffer.
  if (IsDesignSize()) m_Output = QVOutputSize(qvcore::Width(), qvcore::Height());
  const int w = m_Output.iWidth, h = m_Output.iHeight;
  if (m_bVideo && !m_Video.Open(strDir + "/demo.mp4", w, h, nFps, AUDIO_RATE)) {
    std::fprintf(stderr, "qvdemo: cannot make '%s/demo.mp4': %s\n", strDir.c_str(), m_Video.Error().c_str());
    return 1;
  }
  if (m_bVideo && !bQuiet)
    std::fprintf(stderr, "capture: %s/demo.mp4, video %s, audio %s\n", strDir.c_str(), m_Video.VideoCodec().c_str(),
                 m_Video.AudioCodec().c_str());
  if (m_bWav) {
    std::string strWav = strDir + "/audio.wav";
    m_iWav = open(strWav.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // The header is written first with no data bytes, then the offset moves past it, so samples
    // are appended behind a place that CloseWav later overwrites with pwrite.
    if (m_iWav < 0 || !WriteWavHeader() || lseek(m_iWav, WAV_HEADER_SIZE, SEEK_SET) != WAV_HEADER_SIZE) {
      std::fprintf(stderr, "qvdemo: cannot write '%s': %s\n", strWav.c_str(), std::strerror(errno));
      return 1;
    }
  }
  QVSetPNGCompression(1);
  m_bTerminal = isatty(STDERR_FILENO) != 0;
  m_tStart = m_tLastReport = std::chrono::steady_clock::now();
  // Both sheet times start at the start time, so the first captured frame enters the contact
  // sheet.
  m_llNextSheetMs = m_llNextSheetReadMs = m_iStartMs;
  m_Writer = std::thread([this]() { Writer(); });
  return 0;
}

// Example: 10 bytes of samples on disk count as 8, two whole stereo frames.
bool CCapture::WriteWavHeader() {
  // Whole sample frames only: a frame cut off by a failed write is not
  // counted, and the file is cut to match.
  const uint32_t dataBytes = static_cast<uint32_t>(m_llAudioBytesOnDisk / 4 * 4);
  uint8_t header[WAV_HEADER_SIZE];
  std::memcpy(header, "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: the 36 header bytes that follow it plus
  // the data.
  PutLE(header + 4, 36 + dataBytes, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLE(header + 16, 16, 4);
  PutLE(header + 20, 1, 2);  // PCM
  PutLE(header + 22, 2, 2);  // stereo
  PutLE(header + 24, AUDIO_RATE, 4);
  // Byte rate: 44100 frames times 4 bytes is 176400 per second; the block align below is 4 bytes
  // at 16 bits a sample.
  PutLE(header + 28, AUDIO_RATE * 4, 4);
  PutLE(header + 32, 4, 2);
  PutLE(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  PutLE(header + 40, dataBytes, 4);
  // The header's place exists from the start, so rewriting it needs no room
  // on a full disk.
  return pwrite(m_iWav, header, sizeof(header), 0) == static_cast<ssize_t>(sizeof(header));
}

// Turns an errno value into its text.
void CCapture::Fail(const std::string& strFile, int iError) { Fail(strFile, std::string(std::strerror(iError))); }

// Only the first failure is kept; the lock is needed because the writer thread reports failures
// too.
void CCapture::Fail(const std::string& strFile, const std::string& strReason) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (m_bFailed) return;
  m_strFailure = "cannot write '" + strFile + "': " + strReason;
  m_bFailed = true;
}

// Renders only the gap between frame n's target and what is already rendered, so a second call for
// the same frame does nothing; after a failure nothing more is rendered.
void CCapture::AdvanceAudio(int nFrame) {
  int64_t llTarget = AudioFramesAt(nFrame, m_nFps);
  int64_t llFrames = llTarget - m_llAudioFrames;
  if (llFrames <= 0 || m_bFailed) return;
  // Two int16 samples per stereo frame.
  m_vAudio.assign(static_cast<size_t>(llFrames) * 2, 0);
  BASS_QV_Render(m_vAudio.data(), static_cast<DWORD>(llFrames));
  m_llAudioFrames = llTarget;
  // The encoder takes the sound on the writer thread, in order with the frames.
  if (m_Video.IsOpen()) Queue(SFrame{-1, {}, m_vAudio, {}});
  if (m_iWav < 0) return;
  const size_t nBytes = static_cast<size_t>(llFrames) * 4;
  // Cleared so that a short write that set no errno is reported as EIO.
  errno = 0;
  const size_t nDone = WriteAll(m_iWav, m_vAudio.data(), nBytes);
  m_llAudioBytesOnDisk += static_cast<int64_t>(nDone);
  if (nDone != nBytes) Fail(m_strDir + "/audio.wav", errno ? errno : EIO);
}

// True only when the output equals the core's width and height and the device renders at scale 1
// with one sample; without a device the scale and samples stay at 1.
bool CCapture::IsDesignSize() const {
  float fScale = 1.0f;
  UINT uSamples = 1;
  if (qvcore::Device()) qvcore::Device()->QVGetRenderScale(&fScale, &uSamples);
  return m_Output.iWidth == qvcore::Width() && m_Output.iHeight == qvcore::Height() && fScale == 1.0f && uSamples == 1;
}

bool CCapture::ReadFrame(std::vector<uint32_t>& vPixels) {
  qvcore::QVRenderTarget* pBack = qvcore::BackBuffer();
  if (!pBack || !pBack->pSurface) return false;
  IDirect3DDevice9* pDevice = qvcore::Device();
  if (IsDesignSize()) {
    vPixels.resize(static_cast<size_t>(pBack->iWidth) * pBack->iHeight);
    return SUCCEEDED(pDevice->QVReadPixels(pBack->pSurface, reinterpret_cast<DWORD*>(vPixels.data()), TRUE));
  }
  const SOutputSize& o = m_Output;
  std::vector<uint32_t> vPicture(static_cast<size_t>(o.iPictureWidth) * o.iPictureHeight);
  if (FAILED(pDevice->QVReadPixelsAt(pBack->pSurface, reinterpret_cast<DWORD*>(vPicture.data()), o.iPictureWidth,
                                     o.iPictureHeight, TRUE)))
    return false;
  // Opaque black for the bars around the picture.
  vPixels.assign(static_cast<size_t>(o.iWidth) * o.iHeight, 0xFF000000u);
  // Each picture row goes to its place in the frame; with a 1920-wide frame and the picture at x
  // 240, row y starts at y * 1920 + 240.
  for (int y = 0; y < o.iPictureHeight; ++y)
    std::copy_n(vPicture.begin() + static_cast<ptrdiff_t>(y) * o.iPictureWidth, o.iPictureWidth,
                vPixels.begin() + static_cast<ptrdiff_t>(o.iPictureY + y) * o.iWidth + o.iPictureX);
  return true;
}

namespace {
// 0xAARRGGBB values into R, G, B, A bytes.
void ToBytes(std::vector<uint32_t>& vPixels) {
  // Each pixel is copied to v before its bytes are rewritten, since p aliases the same value;
  // alpha is always set to 255.
  for (uint32_t& px : vPixels) {
    uint8_t* p = reinterpret_cast<uint8_t*>(&px);
    uint32_t v = px;
    p[0] = static_cast<uint8_t>(v >> 16);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v);
    p[3] = 0xFF;
  }
}
}  // namespace

// After a failure nothing is read or queued, and m_nFramesWritten stops counting.
void CCapture::WriteFrame(int nFrame) {
  if (m_bFailed) return;
  SFrame frame{nFrame, {}, {}, {}};
  if (!ReadFrame(frame.vPixels)) {
    // A frame that cannot be read is reported against the file it would have gone to.
    Fail(m_strDir + "/" + (m_bFrames ? FrameName(nFrame) : std::string("demo.mp4")), EIO);
    return;
  }
  ToBytes(frame.vPixels);
  // The contact sheet stays as small as at the design size.
  const int64_t llTime = FrameTimeMs(nFrame);
  // Advances by the same rule as m_llNextSheetMs in Encode, without sharing it across threads; at
  // 5033 ms the next sheet time is (1 + 1) * 4000 = 8000.
  if (!m_strOverview.empty() && llTime >= m_llNextSheetReadMs) {
    m_llNextSheetReadMs = (llTime / SHEET_EVERY_MS + 1) * SHEET_EVERY_MS;
    qvcore::QVRenderTarget* pBack = qvcore::BackBuffer();
    // At another output size the back buffer is read again at its own size, since the frame's
    // pixels no longer have the design size.
    if (!IsDesignSize()) {
      frame.vSheet.resize(static_cast<size_t>(pBack->iWidth) * pBack->iHeight);
      qvcore::Device()->QVReadPixels(pBack->pSurface, reinterpret_cast<DWORD*>(frame.vSheet.data()), TRUE);
      ToBytes(frame.vSheet);
    }
  }
  // The observer runs on the rendering thread, before the pixels move into the queue.
  if (m_fnObserver) m_fnObserver(nFrame, frame.vPixels);
  Queue(std::move(frame));
  ++m_nFramesWritten;
  if (!m_bQuiet) ReportProgress(nFrame);
}

// Waits while eight items are queued; the writer is woken only after the lock is released.
void CCapture::Queue(SFrame&& frame) {
  {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Room.wait(lock, [this]() { return m_Queue.size() < MAX_QUEUED_FRAMES; });
    m_Queue.push_back(std::move(frame));
  }
  m_Ready.notify_one();
}

// The earlier of --until and the script's end; without either, the music's length, e.g. 441000
// bytes is 110250 frames, or 2500 ms.
int64_t CCapture::KnownEndMs() {
  int64_t llEnd = m_nUntilMs;
  const int iScriptEnd = m_fnScriptEnd ? m_fnScriptEnd() : -1;
  if (iScriptEnd >= 0 && (llEnd < 0 || iScriptEnd < llEnd)) llEnd = iScriptEnd;
  if (llEnd < 0 && g_hMusicChannel) {
    const QWORD qwLength = BASS_ChannelGetLength(g_hMusicChannel, BASS_POS_BYTE);
    if (qwLength != static_cast<QWORD>(-1) && qwLength > 0)
      llEnd = static_cast<int64_t>(qwLength / 4 * 1000 / AUDIO_RATE);
  }
  return llEnd;
}

void CCapture::ReportProgress(int nFrame) {
  const auto now = std::chrono::steady_clock::now();
  // Progress lines are throttled: every 200 ms on a terminal, else every 5 s.
  if (now - m_tLastReport < (m_bTerminal ? std::chrono::milliseconds(200) : REPORT_EVERY)) return;
  m_tLastReport = now;
  const double dRate = Rate(nFrame + 1, m_tStart);
  const int64_t llNow = FrameTimeMs(nFrame), llEnd = KnownEndMs();
  char acLine[160];
  // With a known end after the start, the line shows the share done (capped at 100%) and the time
  // left; otherwise only the position.
  if (llEnd > m_iStartMs) {
    const double dDone =
        std::min(1.0, static_cast<double>(llNow - m_iStartMs) / static_cast<double>(llEnd - m_iStartMs));
    // Example: 60000 ms left at 30 fps is 1800 frames; at a measured 15 fps that is 120 s, shown
    // as "2:00".
    const double dFramesLeft = static_cast<double>(llEnd - llNow) * m_nFps / 1000.0;
    const std::string strLeft = dRate > 0.0 ? Clock(dFramesLeft / dRate) : "?";
    if (m_bTerminal) {
      char acBar[31];
      const int nFull = static_cast<int>(dDone * 30.0);
      for (int i = 0; i < 30; ++i) acBar[i] = i < nFull ? '#' : '.';
      acBar[30] = '\0';
      std::snprintf(acLine, sizeof(acLine), "\rcapture [%s] %3d%%  %.1f fps  %s left ", acBar,
                    static_cast<int>(dDone * 100.0), dRate, strLeft.c_str());
    } else {
      std::snprintf(acLine, sizeof(acLine), "capture: %d%% (%s of %s), %.1f fps, %s left\n",
                    static_cast<int>(dDone * 100.0), Clock(llNow / 1000.0).c_str(), Clock(llEnd / 1000.0).c_str(),
                    dRate, strLeft.c_str());
    }
  } else {
    std::snprintf(acLine, sizeof(acLine),
                  m_bTerminal ? "\rcapture: %s, frame %d, %.1f fps " : "capture: %s, frame %d, %.1f fps\n",
                  Clock(llNow / 1000.0).c_str(), nFrame, dRate);
  }
  std::fputs(acLine, stderr);
  std::fflush(stderr);
}

// Takes the front item under the lock and encodes it outside it, so rendering goes on meanwhile;
// it returns only when stopped with an empty queue.
void CCapture::Writer() {
  const int w = m_Output.iWidth, h = m_Output.iHeight;
  for (;;) {
    SFrame frame;
    {
      std::unique_lock<std::mutex> lock(m_Mutex);
      m_Ready.wait(lock, [this]() { return m_bStop || !m_Queue.empty(); });
      if (m_Queue.empty()) return;
      frame = std::move(m_Queue.front());
      m_Queue.pop_front();
    }
    // A place in the queue is free, which wakes a Queue call that waits.
    m_Room.notify_one();
    // After a failed write the frames still queued are dropped, so that the
    // frames on disk, and those in the video, run without a gap.
    if (m_bFailed) continue;
    if (!Encode(frame)) {
      Fail(m_strDir + "/demo.mp4", m_Video.Error());
      continue;
    }
    // Sound items and runs without PNG frames end after encoding.
    if (frame.nNumber < 0 || !m_bFrames) continue;
    const std::string strPath = m_strDir + "/" + FrameName(frame.nNumber);
    errno = 0;
    if (QVWritePNG(strPath.c_str(), w, h, frame.vPixels.data(), w * 4)) {
      ++m_nFramesOnDisk;
      continue;
    }
    // errno is kept before unlink can change it.
    const int iError = errno ? errno : EIO;
    // What part of the frame reached the disk is no picture.
    unlink(strPath.c_str());
    Fail(strPath, iError);
  }
}

// For sound the count passed is int16 samples divided by 2, that is, stereo frames.
bool CCapture::Encode(SFrame& frame) {
  if (frame.nNumber < 0) return m_Video.WriteAudio(frame.vAudio.data(), frame.vAudio.size() / 2);
  const int w = m_Output.iWidth, h = m_Output.iHeight;
  if (m_Video.IsOpen() && !m_Video.WriteFrame(reinterpret_cast<const uint8_t*>(frame.vPixels.data()), w * 4))
    return false;
  // With the video left out, a frame reaches only the contact sheet.
  if (m_strOverview.empty()) return true;
  const int64_t llTime = FrameTimeMs(frame.nNumber);
  if (llTime < m_llNextSheetMs) return true;
  // The design-size copy from WriteFrame is used when there is one, so the sheet's pictures keep
  // the back buffer's size.
  if (frame.vSheet.empty())
    m_Sheet.Add(static_cast<int>(llTime), frame.vPixels, w, h);
  else
    m_Sheet.Add(static_cast<int>(llTime), frame.vSheet, qvcore::Width(), qvcore::Height());
  m_llNextSheetMs = (llTime / SHEET_EVERY_MS + 1) * SHEET_EVERY_MS;
  return true;
}

// The music ends the capture only after it has been seen playing, so a channel that has not
// started yet does not end it.
bool CCapture::IsDone(int nFrame) {
  const int64_t llTime = FrameTimeMs(nFrame);
  if (m_nUntilMs >= 0 && llTime >= m_nUntilMs) return true;
  if (m_nUntilMs < 0 && llTime - m_iStartMs >= kLongestCaptureMs) {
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

// Truncating first drops a partial sample frame; every failure is recorded, and m_iWav becomes -1
// so the destructor does not close it again.
void CCapture::CloseWav() {
  if (m_iWav < 0) return;
  const std::string strWav = m_strDir + "/audio.wav";
  // Drop a sample frame cut off by a failed write, then state what is there.
  if (ftruncate(m_iWav, WAV_HEADER_SIZE + m_llAudioBytesOnDisk / 4 * 4) != 0) Fail(strWav, errno);
  if (!WriteWavHeader()) Fail(strWav, errno ? errno : EIO);
  if (close(m_iWav) != 0) Fail(strWav, errno);
  m_iWav = -1;
}

// The order matters: the last audio is rendered and queued, the writer is joined so every queued
// item is handled, and only then is the video closed and the other files completed.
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
  if (m_bTerminal && !m_bQuiet) std::fputc('\n', stderr);
  // On every path the video that was begun is completed: the encoders give
  // up what they hold and the trailer goes out. Should that fail, the file
  // still plays up to its last whole fragment.
  m_bVideoComplete = m_Video.IsOpen() && m_Video.Close();
  if (m_bVideo && !m_bVideoComplete) Fail(m_strDir + "/demo.mp4", m_Video.Error());
  if (!m_strOverview.empty() && m_Sheet.Count()) {
    errno = 0;
    if (!m_Sheet.Write(m_strOverview)) Fail(m_strOverview, errno ? errno : EIO);
  }
  CloseWav();
  // A capture stopped early returns 1 even when every file was written whole.
  if (pcStopped || m_bFailed) {
    Report(pcStopped ? pcStopped : m_strFailure.c_str());
    return 1;
  }
  if (!m_bQuiet)
    std::printf("capture: %d frames (%s) in %s:%s%s%s\n", m_nFramesWritten,
                Clock(static_cast<double>(m_nFramesWritten) / m_nFps).c_str(), m_strDir.c_str(),
                m_bVideo ? " demo.mp4" : "", m_bFrames ? " frame-*.png" : "", m_bWav ? " audio.wav" : "");
  return 0;
}

void CCapture::Report(const char* pcStopped) {
  std::fprintf(stderr, "qvdemo: the capture into '%s' stopped: %s\n", m_strDir.c_str(), pcStopped);
  // The pointer comparison tells whether Finish passed the failure text itself as the reason, so
  // it is not printed twice.
  if (m_bFailed && pcStopped != m_strFailure.c_str()) std::fprintf(stderr, "qvdemo: %s\n", m_strFailure.c_str());
  std::vector<std::string> vWritten;
  if (m_bFrames) {
    const int nFrames = m_nFramesOnDisk;
    // Names the range from frame 0, since after a failure the writer writes no later frame.
    vWritten.push_back(nFrames == 0   ? std::string("no frames")
                       : nFrames == 1 ? "1 frame (" + FrameName(0) + ")"
                                      : std::to_string(nFrames) + " frames (" + FrameName(0) + " to " +
                                            FrameName(nFrames - 1) + ")");
  }
  // Whole stereo frames on disk, converted to ms: 176400 bytes is 44100 frames, "1.000 s".
  if (m_bWav) vWritten.push_back("audio.wav (" + Seconds(m_llAudioBytesOnDisk / 4 * 1000 / AUDIO_RATE) + ")");
  if (m_bVideo) {
    const int nFrames = m_Video.FramesWritten();
    // The writer leaves no video that would play nothing.
    if (access((m_strDir + "/demo.mp4").c_str(), F_OK) != 0)
      vWritten.push_back("no demo.mp4 (no frame written whole)");
    else if (!m_bVideoComplete)
      vWritten.push_back("demo.mp4 (up to its last whole fragment)");
    else
      vWritten.push_back("demo.mp4 (" + std::to_string(nFrames) + (nFrames == 1 ? " frame, " : " frames, ") +
                         Seconds(static_cast<int64_t>(nFrames) * 1000 / m_nFps) + ")");
  }
  std::string strWritten;
  for (size_t i = 0; i < vWritten.size(); ++i)
    strWritten += (i == 0 ? "" : i + 1 == vWritten.size() ? " and " : ", ") + vWritten[i];
  std::fprintf(stderr, "qvdemo: written to '%s': %s\n", m_strDir.c_str(),
               strWritten.empty() ? "nothing" : strWritten.c_str());
}

}  // namespace qvdemo
