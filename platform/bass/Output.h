// The sound output of the music library: an SDL2 audio device at 44.1 kHz
// stereo, or, where none opens (or SDL is asked for its dummy driver), a
// silent device of our own that consumes the sound in real time, so that the
// clock still runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace qvbass {

class COutput {
 public:
  // Called on the device's thread for every buffer it plays; returns when the
  // buffer starts to be heard.
  using MixFunction = std::chrono::steady_clock::time_point (*)(void* pUser, float* out, size_t frames);

  COutput() = default;
  ~COutput() { Close(); }
  COutput(const COutput&) = delete;
  COutput& operator=(const COutput&) = delete;

  // bSilent goes straight to the silent device. Starts playing at once.
  void Open(bool bSilent, MixFunction pMix, void* pUser);
  // Waits for the device's thread to finish its buffer: never call it while
  // holding a lock that the mix function takes.
  void Close();
  void Pause(bool bPause);

  // Frames per buffer the device asks for.
  uint32_t BufferFrames() const { return m_frames; }
  // Frames the driver still holds beyond the buffer just handed over: none
  // for the silent device, which plays each buffer the moment it has it; one
  // more buffer for real drivers, which fill the next while one plays.
  uint32_t LatencyFrames() const { return m_latency; }
  const std::string& Driver() const { return m_driver; }
  // A sound device was asked for and none could be opened: the silent device
  // plays instead.
  bool DeviceFailed() const { return m_bDeviceFailed; }

 private:
  bool OpenDevice();
  void OpenSilent();
  void SilentLoop();
  static void Callback(void* pUser, uint8_t* pStream, int len);

  MixFunction m_pMix = nullptr;
  void* m_pUser = nullptr;
  uint32_t m_frames = 0;
  uint32_t m_latency = 0;
  std::string m_driver;
  // The SDL device, when a real one opened.
  uint32_t m_device = 0;
  // The silent device: a thread that plays buffers one after the other in
  // real time and hands over a new one whenever one starts to be heard, so
  // that a few wait in line, as with a sound card. Held up for longer than
  // they last, it lets the sound pause, as a sound card would.
  std::thread m_silent;
  std::mutex m_silentLock;
  std::condition_variable m_silentWake;
  bool m_bSilentQuit = false;
  std::atomic<bool> m_bPaused{false};
  bool m_bDeviceFailed = false;
};

}  // namespace qvbass
