// The state of the music library between BASS_Init and BASS_Free: the
// channels, the output and the clock that maps wall time to the output frame
// being heard.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/bass/Channel.h"
#include "platform/bass/Output.h"
#include "platform/bass/Spectrum.h"
#include "platform/win32types/windef.h"

namespace qvbass {

class CLibrary {
 public:
  CLibrary() = default;
  ~CLibrary();

  // Opens the output (unless the clock is manual).
  void Start(bool bSilent, bool bManual);
  void SetManual(bool bManual);
  bool IsManual() const { return m_bManual; }
  // Mixes the next frames into 16-bit stereo; the manual clock's step.
  void Render(int16_t* out, size_t frames);
  COutput& Output() { return m_output; }

  // Takes the channel over; 0 when out of handles.
  DWORD Add(std::unique_ptr<CChannel> pChannel);
  // Runs `f(channel, heard)` under the lock; false (and f not run) when the
  // handle is unknown or of another kind than `kind` (any kind when null).
  template <typename F>
  bool With(DWORD handle, const CChannel::EKind* kind, F&& f) {
    std::lock_guard<std::mutex> lock(m_lock);
    CChannel* c = Find(handle, kind);
    if (!c) return false;
    f(*c, Heard());
    return true;
  }
  bool Remove(DWORD handle, CChannel::EKind kind);
  void StopAll();
  // The spectrum of the channel's last 512 samples heard.
  bool Spectrum(DWORD handle, float* bins);

 private:
  static std::chrono::steady_clock::time_point MixCallback(void* pUser, float* out, size_t frames);
  void Mix(float* out, size_t frames);
  CChannel* Find(DWORD handle, const CChannel::EKind* kind);
  // The output frame being heard now.
  uint64_t Heard() const;
  // Notes a buffer handed to the device; returns when it starts to be heard.
  std::chrono::steady_clock::time_point Handed(uint64_t start, uint64_t frames);

  std::mutex m_lock;
  std::map<DWORD, std::unique_ptr<CChannel>> m_channels;
  DWORD m_dwNextHandle = 1;
  COutput m_output;
  CSpectrum m_spectrum;
  bool m_bManual = false;
  bool m_bSilent = false;
  // Output frames handed over so far.
  uint64_t m_qwHanded = 0;
  // The last buffers handed to the device, oldest first, with the moment each
  // starts to be heard: the device plays them one after the other, each from
  // when it arrives (plus the driver's latency) or when the one before ends,
  // whichever is later.
  struct SBuffer {
    uint64_t start;
    uint64_t frames;
    std::chrono::steady_clock::time_point heardFrom;
  };
  static constexpr size_t kBuffers = 8;
  std::array<SBuffer, kBuffers> m_buffers{};
  size_t m_nBuffers = 0;
};

}  // namespace qvbass
