// The decoders behind the music library's channels: each turns a file held in
// memory into interleaved stereo floats at the output rate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvbass {

constexpr uint32_t kOutputRate = 44100;

// One decoder per channel. Positions are frames at the output rate from the
// start of the tune; the channel counts them, the decoder only moves.
class IDecoder {
 public:
  virtual ~IDecoder() = default;
  // Up to `frames` frames into `out` (2 floats each); fewer only at the end.
  virtual size_t Read(float* out, size_t frames) = 0;
  // Moves so that the next Read starts at `frame`; false when the tune is
  // shorter.
  virtual bool Seek(uint64_t frame) = 0;
  // Frames from the start to the end of one pass of the tune.
  virtual uint64_t Length() const = 0;
};

}  // namespace qvbass
