// The state of the music library and its clock.
#include "platform/bass/Library.h"

#include <algorithm>
#include <vector>

namespace qvbass {

CLibrary::~CLibrary() {
  // The device's thread mixes from the channels: stop it before they go.
  m_output.Close();
}

// With the manual clock no device is opened, and the clock then moves only through Render.
void CLibrary::Start(bool bSilent, bool bManual) {
  m_bSilent = bSilent;
  m_bManual = bManual;
  if (!bManual) m_output.Open(bSilent, &CLibrary::MixCallback, this);
}

void CLibrary::SetManual(bool bManual) {
  if (bManual == m_bManual) return;
  // Close waits for the device's thread, whose mix callback takes m_lock. The output is therefore
  // closed before the lock is taken and reopened only after the lock is dropped.
  if (bManual) m_output.Close();
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bManual = bManual;
    // Whatever was handed over counts as heard from here on.
    m_nBuffers = 0;
  }
  if (!bManual) m_output.Open(m_bSilent, &CLibrary::MixCallback, this);
}

void CLibrary::Render(int16_t* out, size_t frames) {
  // Mixing in steps of 4096 frames keeps the float buffer on the stack at a fixed size. A null out
  // still mixes and advances the clock, producing no samples.
  constexpr size_t kStep = 4096;
  float mix[2 * kStep];
  std::lock_guard<std::mutex> lock(m_lock);
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(kStep, frames - done);
    std::fill(mix, mix + 2 * n, 0.0f);
    Mix(mix, n);
    // Clamping, then scaling by 32767, truncates toward zero: 0.5 gives 16383, and -1 gives
    // -32767.
    if (out) {
      for (size_t i = 0; i < 2 * n; ++i)
        out[2 * done + i] = static_cast<int16_t>(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f);
    }
    done += n;
  }
}

DWORD CLibrary::Add(std::unique_ptr<CChannel> pChannel) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Handles are not reused soon, so a stale handle does not reach a new tune.
  for (DWORD tries = 0; tries < 1000; ++tries) {
    // Handle 0 is the failure value and is skipped, also when the counter wraps. After 1000
    // handles in a row are found in use, Add gives up.
    const DWORD handle = m_dwNextHandle++;
    if (m_dwNextHandle == 0) m_dwNextHandle = 1;
    if (handle != 0 && !m_channels.count(handle)) {
      m_channels.emplace(handle, std::move(pChannel));
      return handle;
    }
  }
  return 0;
}

bool CLibrary::Remove(DWORD handle, CChannel::EKind kind) {
  // Declared outside the locked block, so the channel and its decoder are destroyed only after the
  // lock is released.
  std::unique_ptr<CChannel> gone;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_channels.find(handle);
    if (it == m_channels.end() || it->second->Kind() != kind) return false;
    gone = std::move(it->second);
    m_channels.erase(it);
  }
  return true;
}

void CLibrary::StopAll() {
  std::lock_guard<std::mutex> lock(m_lock);
  const uint64_t heard = Heard();
  for (auto& [handle, c] : m_channels) c->Stop(heard);
}

bool CLibrary::Spectrum(DWORD handle, float* bins) {
  float samples[CSpectrum::kSamples];
  std::lock_guard<std::mutex> lock(m_lock);
  CChannel* c = Find(handle, nullptr);
  if (!c) return false;
  c->LastHeard(Heard(), samples, CSpectrum::kSamples);
  m_spectrum.Compute(samples, bins);
  return true;
}

std::chrono::steady_clock::time_point CLibrary::MixCallback(void* pUser, float* out, size_t frames) {
  auto* self = static_cast<CLibrary*>(pUser);
  std::lock_guard<std::mutex> lock(self->m_lock);
  // The start is read before Mix advances m_qwHanded, so the buffer is recorded at the output
  // frame it begins with.
  const uint64_t start = self->m_qwHanded;
  self->Mix(out, frames);
  return self->Handed(start, frames);
}

void CLibrary::Mix(float* out, size_t frames) {
  // Every channel mixes from the same output frame, and the count advances once for the whole
  // buffer.
  for (auto& [handle, c] : m_channels) c->Mix(out, frames, m_qwHanded);
  m_qwHanded += frames;
}

namespace {
std::chrono::nanoseconds FramesToTime(uint64_t frames) {
  return std::chrono::nanoseconds(static_cast<int64_t>(frames * 1000000000ull / kOutputRate));
}
}  // namespace

std::chrono::steady_clock::time_point CLibrary::Handed(uint64_t start, uint64_t frames) {
  // The buffer reaches the device once the callback returns.
  auto heardFrom = std::chrono::steady_clock::now() + FramesToTime(m_output.LatencyFrames());
  // A buffer cannot start being heard before the one handed over before it ends, even when the
  // device calls back early.
  if (m_nBuffers > 0) {
    const SBuffer& last = m_buffers[m_nBuffers - 1];
    heardFrom = std::max(heardFrom, last.heardFrom + FramesToTime(last.frames));
  }
  // Once kBuffers entries are held, the oldest is dropped to make room.
  if (m_nBuffers == kBuffers) {
    std::move(m_buffers.begin() + 1, m_buffers.end(), m_buffers.begin());
    --m_nBuffers;
  }
  m_buffers[m_nBuffers++] = {start, frames, heardFrom};
  return heardFrom;
}

CChannel* CLibrary::Find(DWORD handle, const CChannel::EKind* kind) {
  auto it = m_channels.find(handle);
  if (it == m_channels.end()) return nullptr;
  if (kind && it->second->Kind() != *kind) return nullptr;
  return it->second.get();
}

uint64_t CLibrary::Heard() const {
  if (m_bManual) return m_qwHanded;
  const auto now = std::chrono::steady_clock::now();
  // Scans from the newest buffer back to the newest one already heard; progress inside it is
  // capped at its length. A buffer of 441 frames from frame 1000, heard from 5 ms ago, gives 1220;
  // heard from 20 ms ago, it gives 1441.
  for (size_t i = m_nBuffers; i-- > 0;) {
    const SBuffer& b = m_buffers[i];
    if (b.heardFrom > now) continue;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - b.heardFrom).count();
    return b.start + std::min<uint64_t>(b.frames, static_cast<uint64_t>(ns) * kOutputRate / 1000000000ull);
  }
  // Nothing handed over has begun to play.
  return m_nBuffers ? m_buffers[0].start : m_qwHanded;
}

}  // namespace qvbass
