// The sound output over SDL2 audio, and the silent device.
#include "platform/bass/Output.h"

#include "platform/sdl/QVSdl.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace qvbass {

namespace {
// 10 ms: the clock can lag the sound by at most one buffer.
constexpr Uint16 kBufferFrames = 441;
// Buffers the silent device holds: it keeps its pace through a hold-up of
// all but one of them.
constexpr size_t kSilentQueue = 3;

// The sound system's own libraries write a flood of lines to standard error
// when they find no card; while a device is tried they go nowhere, and the
// player says in one line what it means.
class CQuietStderr {
 public:
  CQuietStderr() {
    std::fflush(stderr);
    m_saved = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (m_saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~CQuietStderr() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
  }
  CQuietStderr(const CQuietStderr&) = delete;
  CQuietStderr& operator=(const CQuietStderr&) = delete;

 private:
  int m_saved = -1;
};
}  // namespace

void COutput::Open(bool bSilent, MixFunction pMix, void* pUser) {
  Close();
  m_pMix = pMix;
  m_pUser = pUser;
  m_bPaused = false;
  m_bDeviceFailed = false;
  if (bSilent || !OpenDevice()) OpenSilent();
}

bool COutput::OpenDevice() {
  CQuietStderr quiet;
  if (!QVSdl() || QVSdl()->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    m_bDeviceFailed = true;
    return false;
  }
  // SDL's own dummy driver sleeps a fixed time after each buffer and so falls
  // behind real time on a busy machine; ours keeps to the schedule.
  const char* driver = QVSdl()->GetCurrentAudioDriver();
  if (driver && std::strcmp(driver, "dummy") == 0) {
    QVSdl()->QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  want.callback = &COutput::Callback;
  want.userdata = this;
  // No changes allowed: SDL converts to what the hardware takes, and the
  // callback always gets the buffer asked for.
  m_device = QVSdl()->OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (m_device == 0) {
    QVSdl()->QuitSubSystem(SDL_INIT_AUDIO);
    m_bDeviceFailed = true;
    return false;
  }
  m_frames = have.samples;
  m_latency = m_frames;
  m_driver = driver ? driver : "";
  QVSdl()->PauseAudioDevice(m_device, 0);
  return true;
}

void COutput::OpenSilent() {
  m_frames = kBufferFrames;
  m_latency = 0;
  m_driver = "dummy";
  m_bSilentQuit = false;
  m_silent = std::thread(&COutput::SilentLoop, this);
}

void COutput::SilentLoop() {
  constexpr std::chrono::nanoseconds kBufferTime{kBufferFrames * 1000000000ll / 44100};
  std::vector<float> buffer(2 * kBufferFrames);
  // When each of the buffers waiting in the device starts to be heard.
  std::deque<std::chrono::steady_clock::time_point> queued;
  std::unique_lock<std::mutex> lock(m_silentLock);
  while (!m_bSilentQuit) {
    auto next = std::chrono::steady_clock::now() + kBufferTime;
    if (!m_bPaused) {
      lock.unlock();
      std::fill(buffer.begin(), buffer.end(), 0.0f);
      queued.push_back(m_pMix(m_pUser, buffer.data(), kBufferFrames));
      lock.lock();
      if (queued.size() < kSilentQueue) continue;
      next = queued.front();
      queued.pop_front();
    } else {
      queued.clear();
    }
    m_silentWake.wait_until(lock, next, [this] { return m_bSilentQuit; });
  }
}

void COutput::Close() {
  if (m_silent.joinable()) {
    {
      std::lock_guard<std::mutex> lock(m_silentLock);
      m_bSilentQuit = true;
    }
    m_silentWake.notify_all();
    m_silent.join();
  }
  if (m_device) {
    QVSdl()->CloseAudioDevice(m_device);
    QVSdl()->QuitSubSystem(SDL_INIT_AUDIO);
  }
  m_device = 0;
  m_frames = 0;
  m_latency = 0;
  m_driver.clear();
}

void COutput::Pause(bool bPause) {
  m_bPaused = bPause;
  if (m_device) QVSdl()->PauseAudioDevice(m_device, bPause ? 1 : 0);
}

void COutput::Callback(void* pUser, uint8_t* pStream, int len) {
  auto* self = static_cast<COutput*>(pUser);
  const size_t frames = static_cast<size_t>(len) / (2 * sizeof(float));
  std::memset(pStream, 0, static_cast<size_t>(len));
  self->m_pMix(self->m_pUser, reinterpret_cast<float*>(pStream), frames);
}

}  // namespace qvbass
