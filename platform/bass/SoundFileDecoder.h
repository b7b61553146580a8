// Streams through libsndfile (WAV, FLAC, Ogg Vorbis, MP3 and the other formats
// it reads), read from memory through its virtual I/O and converted to stereo
// at the output rate.
#pragma once

#include <memory>
#include <vector>

#include "platform/bass/Decoder.h"

struct sf_private_tag;

namespace qvbass {

class CSoundFileDecoder final : public IDecoder {
 public:
  // Null when libsndfile does not take the data. The data must stay alive as
  // long as the decoder: it is read in place.
  static std::unique_ptr<CSoundFileDecoder> Create(const void* pData, size_t size);
  ~CSoundFileDecoder() override;

  size_t Read(float* out, size_t frames) override;
  // Exact to the sample of the file (libsndfile seeks compressed formats
  // exactly); a file at another rate lands exactly on the output frame.
  bool Seek(uint64_t frame) override;
  uint64_t Length() const override;

  int SampleRate() const { return m_iRate; }
  int Channels() const { return m_iChannels; }

  // The memory the virtual I/O reads from; public for the I/O callbacks.
  struct SMemory {
    const unsigned char* pData;
    int64_t size;
    int64_t offset;
  };

 private:
  CSoundFileDecoder() = default;
  size_t ReadSource(float* out, size_t frames);
  size_t ReadResampled(float* out, size_t frames);
  // Makes source frames up to `last` available, or all there are.
  void Fill(uint64_t last);
  float Tap(int64_t index, int side) const;

  SMemory m_memory{};
  sf_private_tag* m_pFile = nullptr;
  int m_iRate = 0;
  int m_iChannels = 0;
  int64_t m_iFrames = 0;
  std::vector<float> m_source;
  // Files at other rates are resampled with cubic interpolation. Output frame
  // n lies at source frame n * rate / 44100, computed in integers so that the
  // two never drift apart. m_window holds stereo source frames from
  // m_qwWindowStart on.
  uint64_t m_qwOut = 0;
  std::vector<float> m_window;
  uint64_t m_qwWindowStart = 0;
  bool m_bSourceEnded = false;
};

}  // namespace qvbass
