// One channel of the music library.
#include "platform/bass/Channel.h"

#include <algorithm>

namespace qvbass {

CChannel::CChannel(EKind kind, std::unique_ptr<IDecoder> pDecoder)
    : m_kind(kind), m_pDecoder(std::move(pDecoder)), m_history(kHistory, 0.0f) {}

void CChannel::Play() { m_bPlaying = true; }

void CChannel::Stop(uint64_t heard) {
  // What was handed over but not yet heard is dropped; playing again goes on
  // where decoding stopped, so the position stays put from here.
  m_bPlaying = false;
  Forget(heard);
  m_qwRest = m_qwNext;
}

bool CChannel::IsPlaying(uint64_t heard) const { return m_bPlaying && !(m_bEnded && Position(heard) >= m_qwNext); }

// Searches from the newest segment back, so the latest segment already started at the frame heard
// is returned; it returns null when there are none, as after Forget or before any mix.
const CChannel::SSegment* CChannel::SegmentAt(uint64_t heard) const {
  for (size_t i = m_nSegments; i-- > 0;)
    if (m_segments[i].output <= heard) return &m_segments[i];
  return nullptr;
}

uint64_t CChannel::Position(uint64_t heard) const {
  const SSegment* s = SegmentAt(heard);
  // Clamps at the segment's end: with heard 120 frames into a 100-frame segment that starts at
  // tune 500, the result is 600.
  return s ? s->tune + std::min(s->frames, heard - s->output) : m_qwRest;
}

uint64_t CChannel::HeardMono(uint64_t heard) const {
  const SSegment* s = SegmentAt(heard);
  return s ? s->mono + std::min(s->frames, heard - s->output) : m_qwRestMono;
}

void CChannel::Forget(uint64_t heard) {
  m_qwRestMono = HeardMono(heard);
  m_nSegments = 0;
}

bool CChannel::SeekTo(uint64_t frame, uint64_t heard) {
  // On a failed seek the decoder is moved back to m_qwNext, so the next Mix still reads where the
  // segments say decoding left off.
  if (!m_pDecoder->Seek(frame)) {
    m_pDecoder->Seek(m_qwNext);
    return false;
  }
  MovedTo(frame, heard);
  return true;
}

void CChannel::MovedTo(uint64_t frame, uint64_t heard) {
  Forget(heard);
  m_qwNext = m_qwRest = frame;
  m_bEnded = false;
}

void CChannel::LastHeard(uint64_t heard, float* out, size_t count) const {
  const uint64_t end = HeardMono(heard);
  for (size_t i = 0; i < count; ++i) {
    const uint64_t back = count - i;
    // Fills the count mono samples that end at the heard point: with end 3 and count 5, the first
    // two come out 0 and the rest are history[0], [1] and [2].
    out[i] = back > end ? 0.0f : m_history[(end - back) % kHistory];
  }
}

void CChannel::Mix(float* mix, size_t frames, uint64_t start) {
  if (!m_bPlaying || m_bEnded) return;
  m_scratch.resize(2 * frames);
  const size_t got = m_pDecoder->Read(m_scratch.data(), frames);
  // A short read marks the end, but the frames already read are still mixed below.
  if (got < frames) m_bEnded = true;
  if (got == 0) return;

  SSegment* last = m_nSegments ? &m_segments[m_nSegments - 1] : nullptr;
  // The last segment grows only when both the mixer output and the tune position continue without
  // a gap.
  if (last && last->output + last->frames == start && last->tune + last->frames == m_qwNext) {
    last->frames += got;
  } else {
    // When the table is full, the oldest segment is dropped to make room.
    if (m_nSegments == kSegments) {
      std::move(m_segments.begin() + 1, m_segments.end(), m_segments.begin());
      --m_nSegments;
    }
    m_segments[m_nSegments++] = {start, m_qwNext, m_qwMono, got};
  }

  for (size_t i = 0; i < got; ++i) {
    const float l = m_scratch[2 * i], r = m_scratch[2 * i + 1];
    mix[2 * i] += l;
    mix[2 * i + 1] += r;
    m_history[(m_qwMono + i) % kHistory] = 0.5f * (l + r);
  }
  m_qwNext += got;
  m_qwMono += got;
}

}  // namespace qvbass
