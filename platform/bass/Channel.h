// One channel of the music library: a decoder, whether it plays, and the map
// from frames handed to the output to positions in the tune, so that the
// position and the spectrum follow what is heard rather than what is decoded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bass/Decoder.h"

namespace qvbass {

// Every call is made under the library's lock.
class CChannel {
 public:
  enum class EKind { Music, Stream };

  CChannel(EKind kind, std::unique_ptr<IDecoder> pDecoder);

  EKind Kind() const { return m_kind; }
  IDecoder& Decoder() { return *m_pDecoder; }

  // Output frames are counted from the library's start; `heard` is the output
  // frame being heard now.
  void Play();
  void Stop(uint64_t heard);
  bool IsPlaying(uint64_t heard) const;
  uint64_t Position(uint64_t heard) const;
  // Seeks the decoder; on failure it stays where it was.
  bool SeekTo(uint64_t frame, uint64_t heard);
  // Playback continues at `frame`, which the decoder has reached.
  void MovedTo(uint64_t frame, uint64_t heard);
  // The last `count` mono samples heard, oldest first; zeros before the start.
  void LastHeard(uint64_t heard, float* out, size_t count) const;

  // Adds this channel's next `frames` frames to `mix`, which the output plays
  // from output frame `start`.
  void Mix(float* mix, size_t frames, uint64_t start);

 private:
  // A run of frames handed to the output in one piece.
  struct SSegment {
    uint64_t output;  // output frame of its first frame
    uint64_t tune;    // position in the tune of its first frame
    uint64_t mono;    // index in the mono history of its first frame
    uint64_t frames;
  };
  static constexpr size_t kSegments = 16;
  // Longer than the spectrum window plus everything the output may hold.
  static constexpr size_t kHistory = 1u << 15;

  const SSegment* SegmentAt(uint64_t heard) const;
  uint64_t HeardMono(uint64_t heard) const;
  void Forget(uint64_t heard);

  EKind m_kind;
  std::unique_ptr<IDecoder> m_pDecoder;
  bool m_bPlaying = false;
  bool m_bEnded = false;
  // The position of the next frame the decoder gives.
  uint64_t m_qwNext = 0;
  // Where the channel stands while nothing it handed over is being heard.
  uint64_t m_qwRest = 0;
  uint64_t m_qwRestMono = 0;
  std::array<SSegment, kSegments> m_segments{};
  size_t m_nSegments = 0;  // how many of m_segments hold runs, newest last
  // Mono mix of every frame handed over, for the spectrum.
  std::vector<float> m_history;
  uint64_t m_qwMono = 0;
  std::vector<float> m_scratch;
};

}  // namespace qvbass
