// Streams through libsndfile's virtual I/O over memory.
#include "platform/bass/SoundFileDecoder.h"

#include "platform/bass/Codecs.h"

#include <algorithm>
#include <cstring>

namespace qvbass {

namespace {

using SMemory = CSoundFileDecoder::SMemory;

sf_count_t MemLength(void* pUser) { return static_cast<SMemory*>(pUser)->size; }

// SEEK_SET takes the offset as it is. A target outside 0..size returns -1 and leaves the offset
// where it was; exactly size is allowed.
sf_count_t MemSeek(sf_count_t offset, int whence, void* pUser) {
  auto* m = static_cast<SMemory*>(pUser);
  sf_count_t to = offset;
  if (whence == SEEK_CUR) to += m->offset;
  if (whence == SEEK_END) to += m->size;
  if (to < 0 || to > m->size) return -1;
  m->offset = to;
  return to;
}

sf_count_t MemRead(void* pOut, sf_count_t count, void* pUser) {
  auto* m = static_cast<SMemory*>(pUser);
  // A negative count reads nothing, and a read at the end of the data returns 0.
  const sf_count_t n = std::clamp<sf_count_t>(count, 0, m->size - m->offset);
  std::memcpy(pOut, m->pData + m->offset, static_cast<size_t>(n));
  m->offset += n;
  return n;
}

sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemTell(void* pUser) { return static_cast<SMemory*>(pUser)->offset; }

SF_VIRTUAL_IO g_memoryIO = {MemLength, MemSeek, MemRead, MemWrite, MemTell};

// Frames read from the file per step while resampling.
constexpr size_t kResampleStep = 1024;

// Catmull-Rom interpolation between b and c.
float Cubic(float a, float b, float c, float d, float t) {
  // At t = 0 this gives b and at t = 1 it gives c, so consecutive intervals join without a jump.
  return b + 0.5f * t * (c - a + t * (2.0f * a - 5.0f * b + 4.0f * c - d + t * (3.0f * (b - c) + d - a)));
}

}  // namespace

std::unique_ptr<CSoundFileDecoder> CSoundFileDecoder::Create(const void* pData, size_t size) {
  std::unique_ptr<CSoundFileDecoder> d(new CSoundFileDecoder);
  // The I/O callbacks get a pointer to m_memory inside the heap-allocated decoder. It must be
  // filled before the file is opened, and its address does not move.
  d->m_memory = {static_cast<const unsigned char*>(pData), static_cast<int64_t>(size), 0};
  SF_INFO info{};
  const SSndfile* sndfile = Sndfile();
  if (!sndfile) return nullptr;
  d->m_pFile = sndfile->sf_open_virtual(&g_memoryIO, SFM_READ, &info, &d->m_memory);
  if (!d->m_pFile) return nullptr;
  // Returning null here frees the decoder, whose destructor closes the file already opened.
  if (info.channels < 1 || info.samplerate < 1) return nullptr;
  d->m_iRate = info.samplerate;
  d->m_iChannels = info.channels;
  d->m_iFrames = info.frames;
  return d;
}

CSoundFileDecoder::~CSoundFileDecoder() {
  if (m_pFile) Sndfile()->sf_close(m_pFile);
}

uint64_t CSoundFileDecoder::Length() const {
  if (m_iRate <= 0 || m_iFrames <= 0) return 0;
  // Converts to output frames, truncating: 22050 frames at 22050 Hz give 44100.
  return static_cast<uint64_t>(m_iFrames) * kOutputRate / static_cast<uint64_t>(m_iRate);
}

size_t CSoundFileDecoder::Read(float* out, size_t frames) {
  return m_iRate == static_cast<int>(kOutputRate) ? ReadSource(out, frames) : ReadResampled(out, frames);
}

size_t CSoundFileDecoder::ReadSource(float* out, size_t frames) {
  const auto ch = static_cast<size_t>(m_iChannels);
  // Stereo needs no rearranging, so libsndfile reads straight into out.
  if (ch == 2) return static_cast<size_t>(Sndfile()->sf_readf_float(m_pFile, out, static_cast<sf_count_t>(frames)));
  m_source.resize(frames * ch);
  const auto got =
      static_cast<size_t>(Sndfile()->sf_readf_float(m_pFile, m_source.data(), static_cast<sf_count_t>(frames)));
  // Mono plays on both sides; of more channels the first two are front left
  // and right in every layout libsndfile reads.
  for (size_t i = 0; i < got; ++i) {
    out[2 * i] = m_source[i * ch];
    out[2 * i + 1] = m_source[i * ch + (ch > 1 ? 1 : 0)];
  }
  return got;
}

size_t CSoundFileDecoder::ReadResampled(float* out, size_t frames) {
  const auto rate = static_cast<uint64_t>(m_iRate);
  size_t n = 0;
  for (; n < frames; ++n) {
    // For a 22050 Hz file and output frame 3: at is 66150, index is 1 and t is 0.5, halfway
    // between source frames 1 and 2. Fill makes frame index + 2 present for the last tap.
    const uint64_t at = m_qwOut * rate;
    const uint64_t index = at / kOutputRate;
    Fill(index + 2);
    // The needed frame lies past all the source there is, so the stream has ended and fewer frames
    // come back.
    if (index >= m_qwWindowStart + m_window.size() / 2) break;
    const float t = static_cast<float>(at % kOutputRate) / kOutputRate;
    const auto i = static_cast<int64_t>(index);
    for (int side = 0; side < 2; ++side)
      out[2 * n + side] = Cubic(Tap(i - 1, side), Tap(i, side), Tap(i + 1, side), Tap(i + 2, side), t);
    ++m_qwOut;
  }
  // Keep one frame before the next one needed, for the interpolation.
  const uint64_t keepFrom = m_qwOut * rate / kOutputRate;
  // Trimming waits until more than one step of frames lies before the one kept, so the window is
  // not shifted on every call. With the start at 0 and keepFrom 1500, 1499 frames are dropped.
  if (keepFrom > m_qwWindowStart + kResampleStep) {
    const uint64_t drop = keepFrom - 1 - m_qwWindowStart;
    m_window.erase(m_window.begin(), m_window.begin() + static_cast<std::ptrdiff_t>(2 * drop));
    m_qwWindowStart += drop;
  }
  return n;
}

void CSoundFileDecoder::Fill(uint64_t last) {
  float step[2 * kResampleStep];
  while (!m_bSourceEnded && m_qwWindowStart + m_window.size() / 2 <= last) {
    const size_t got = ReadSource(step, kResampleStep);
    // A read of nothing marks the end, so the loop stops instead of spinning.
    if (got == 0) m_bSourceEnded = true;
    m_window.insert(m_window.end(), step, step + 2 * got);
  }
}

float CSoundFileDecoder::Tap(int64_t index, int side) const {
  // Past either end of what is there, the nearest frame stands in.
  const auto count = static_cast<int64_t>(m_window.size() / 2);
  const int64_t i = std::clamp<int64_t>(index - static_cast<int64_t>(m_qwWindowStart), 0, count - 1);
  return m_window[static_cast<size_t>(2 * i + side)];
}

bool CSoundFileDecoder::Seek(uint64_t frame) {
  const uint64_t index = frame * static_cast<uint64_t>(m_iRate) / kOutputRate;
  // A seek exactly to the end is allowed; only a seek past it fails.
  if (index > static_cast<uint64_t>(m_iFrames)) return false;
  // One frame before it feeds the interpolation.
  const uint64_t from = m_iRate == static_cast<int>(kOutputRate) || index == 0 ? index : index - 1;
  if (Sndfile()->sf_seek(m_pFile, static_cast<sf_count_t>(from), SEEK_SET) < 0) return false;
  // m_qwOut counts from the start of the tune, so the integer mapping stays exact after the seek;
  // the window refills from the new place.
  m_qwOut = frame;
  m_window.clear();
  m_qwWindowStart = from;
  m_bSourceEnded = false;
  return true;
}

}  // namespace qvbass
