// CRARAudio20: the adaptive predictor of one channel of the archive format's
// audio (multimedia) mode, which turns coded deltas back into sample bytes.
#pragma once

#include <cstdint>

namespace qvcommon {

class CRARAudio20 {
 public:
  CRARAudio20();
  // The next byte of this channel from a coded delta. channelDelta is shared
  // by all channels: the last delta of whichever channel came before.
  uint8_t Decode(int delta, int& channelDelta);

 private:
  // Every 32 bytes the weight whose change would have cut the error most moves.
  void Adapt();

  int m_aK[5];
  int m_nD1, m_nD2, m_nD3, m_nD4;
  int m_nLastDelta;
  unsigned m_aDif[11];
  unsigned m_nByteCount;
  int m_nLastChar;
};

}  // namespace qvcommon
