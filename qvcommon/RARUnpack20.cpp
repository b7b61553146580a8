// The version-2.0 decoder: table reading, the LZ77 and audio symbol loops,
// and the window that holds the history matches copy from.
#include "qvcommon/RARUnpack20.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qvcommon {

namespace {

// The main table holds 256 literals, then 256 (repeat the last match), 257 to 260 (old distances),
// 261 to 268 (short matches), 269 (new tables) and 270 to 297 (28 length slots); each audio
// channel has 256 bytes plus 256 for new tables.
const int kMainSymbols = 298, kDistSymbols = 48, kLengthSymbols = 28, kPreSymbols = 19, kAudioSymbols = 257;
// The window size is a power of two, so positions wrap by masking: (0xFFFFF + 1) & kMask is 0.
const uint32_t kMask = CRARUnpack20::kWindowSize - 1;
// Flushing before the unflushed part comes this close to a full window keeps
// every match (at most 260 bytes) off bytes not yet delivered.
const uint32_t kFlushAt = CRARUnpack20::kWindowSize - 0x1000;

// Match lengths and distances: a base from the slot plus as many extra bits as
// the slot says.
const uint8_t kLengthBase[kLengthSymbols] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                             24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const uint8_t kLengthBits[kLengthSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                             2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
// Slot 4 gives base 4 plus one extra bit, so after the +1 in DecodeLz distances 5 or 6; the last
// slot reaches 983040 + 65535 + 1 = 1048576, the whole window.
const uint32_t kDistBase[kDistSymbols] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
const uint8_t kDistBits[kDistSymbols] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                         7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                         15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
// Symbols 261 to 268: matches of two bytes at a short distance.
const uint8_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
// Slot 0 gives distances 1 to 4 (0 + 1 + two bits), slot 7 gives 193 to 256.
const uint8_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

}  // namespace

// Starts with no window; the first Unpack allocates it.
CRARUnpack20::CRARUnpack20() { Reset(); }

// With the window freed, the next Unpack allocates a new one and treats its entry as not solid.
void CRARUnpack20::Reset() {
  m_pWindow.reset();
  m_pOut = nullptr;
  m_nOutSize = m_nOutDone = 0;
  ClearState();
}

// The window's bytes stay but become unreachable: with m_nHistory at 0, CopyMatch refuses any
// match until new bytes are decoded.
void CRARUnpack20::ClearState() {
  m_nUnpPtr = m_nWrPtr = 0;
  m_nHistory = 0;
  std::memset(m_aOldLengths, 0, sizeof m_aOldLengths);
  m_bTablesRead = false;
  m_bAudio = false;
  m_nChannels = 1;
  m_nCurChannel = 0;
  m_nChannelDelta = 0;
  for (CRARAudio20& audio : m_aAudio) audio = CRARAudio20();
  std::memset(m_aOldDist, 0, sizeof m_aOldDist);
  m_nOldDistPtr = 0;
  m_nLastDist = m_nLastLength = 0;
}

bool CRARUnpack20::Fail(const char* pcWhy) {
  m_strError = pcWhy;
  return false;
}

bool CRARUnpack20::Unpack(CRARBitInput& in, uint8_t* pOut, uint64_t nSize, bool bSolid) {
  m_strError.clear();
  // With no earlier state to go on from, a solid request is treated as a fresh start.
  if (!m_pWindow) {
    m_pWindow.reset(new (std::nothrow) uint8_t[kWindowSize]);
    if (!m_pWindow) return Fail("no memory for the decoding window");
    bSolid = false;
  }
  if (!bSolid) ClearState();
  m_pOut = pOut;
  m_nOutSize = nSize;
  m_nOutDone = 0;
  // Bytes a failed earlier call left undelivered are not handed to this entry's output.
  m_nWrPtr = m_nUnpPtr;
  if (nSize == 0) return true;
  // A solid entry reuses the tables the previous one ended with.
  if (!m_bTablesRead && !ReadTables(in)) return false;
  // A table change inside either loop can switch modes and return here, so the loops alternate
  // until the entry is complete.
  while (m_nOutDone + Pending() < m_nOutSize) {
    if (!(m_bAudio ? DecodeAudio(in) : DecodeLz(in))) return false;
  }
  // The decode loops check for overrun only before each symbol, so the reads of the last one are
  // checked here.
  if (in.Overrun()) return Fail("the packed data ends before the entry does");
  // A match may run past the entry's end; Flush delivers only up to nSize and the extra bytes stay
  // in the window as history.
  Flush();
  // A failure while reading trailing tables does not fail the entry.
  ReadTrailingTables(in);
  m_strError.clear();
  return true;
}

bool CRARUnpack20::ReadTables(CRARBitInput& in) {
  in.Refill();
  // Bit 15 selects audio, bit 14 keeps the old lengths as the base of the deltas, and in audio
  // mode bits 13 and 12 give the channel count minus one; 0xB000 means audio, fresh lengths, four
  // channels.
  uint32_t head = in.Peek16();
  m_bAudio = (head & 0x8000) != 0;
  // Without this bit the new lengths are not deltas of the old ones.
  if (!(head & 0x4000)) std::memset(m_aOldLengths, 0, sizeof m_aOldLengths);
  in.Skip(2);
  int size = kMainSymbols + kDistSymbols + kLengthSymbols;
  if (m_bAudio) {
    m_nChannels = int((head >> 12) & 3) + 1;
    // Fewer channels than before may leave the current channel out of range.
    if (m_nCurChannel >= m_nChannels) m_nCurChannel = 0;
    in.Skip(2);
    size = kAudioSymbols * m_nChannels;
  }
  uint8_t preLengths[kPreSymbols];
  for (uint8_t& length : preLengths) {
    in.Refill();
    length = uint8_t(in.Get(4));
  }
  CRARHuffman pre;
  // Sized for the largest case, 257 * 4 = 1028 lengths; the LZ case needs 298 + 48 + 28 = 374.
  uint8_t table[kAudioSymbols * 4];
  if (!pre.Build(preLengths, kPreSymbols) || !ReadLengths(in, pre, table, size))
    return Fail("a code table of the packed data does not decode");
  bool built = true;
  if (m_bAudio) {
    for (int c = 0; c < m_nChannels; ++c) built = built && m_md[c].Build(table + c * kAudioSymbols, kAudioSymbols);
  } else {
    built = m_ld.Build(table, kMainSymbols) && m_dd.Build(table + kMainSymbols, kDistSymbols) &&
            m_rd.Build(table + kMainSymbols + kDistSymbols, kLengthSymbols);
  }
  if (!built) return Fail("a code table of the packed data does not decode");
  // Only the first size entries become the new base; later ones keep older values.
  std::memcpy(m_aOldLengths, table, size_t(size));
  m_bTablesRead = true;
  if (in.Overrun()) return Fail("the packed data ends before the entry does");
  return true;
}

// Symbols 0 to 15 add to the old length modulo 16 (old 14 plus symbol 5 gives 3); 16 repeats the
// previous length, 17 and 18 write zeros; every run stops at nSize.
bool CRARUnpack20::ReadLengths(CRARBitInput& in, const CRARHuffman& pre, uint8_t* pTable, int nSize) {
  int i = 0;
  while (i < nSize) {
    in.Refill();
    int symbol = pre.Decode(in);
    if (symbol < 0) return false;
    if (symbol < 16) {
      pTable[i] = uint8_t((symbol + m_aOldLengths[i]) & 0xF);
      ++i;
    } else if (symbol == 16) {
      // Repeats the length before, so there has to be one.
      if (i == 0) return false;
      // Three to six copies.
      for (int n = int(in.Get(2)) + 3; n > 0 && i < nSize; --n, ++i) pTable[i] = pTable[i - 1];
    } else {
      // 17 writes 3 to 10 zeros, 18 writes 11 to 138.
      int n = symbol == 17 ? int(in.Get(3)) + 3 : int(in.Get(7)) + 11;
      for (; n > 0 && i < nSize; --n) pTable[i++] = 0;
    }
    if (in.Overrun()) return false;
  }
  return true;
}

bool CRARUnpack20::DecodeLz(CRARBitInput& in) {
  uint8_t* window = m_pWindow.get();
  while (m_nOutDone + Pending() < m_nOutSize) {
    if (Pending() >= kFlushAt) Flush();
    in.Refill();
    if (in.Overrun()) return Fail("the packed data ends before the entry does");
    int symbol = m_ld.Decode(in);
    if (symbol < 256) {
      if (symbol < 0) return Fail("the packed data holds a code its table does not have");
      window[m_nUnpPtr] = uint8_t(symbol);
      m_nUnpPtr = (m_nUnpPtr + 1) & kMask;
      ++m_nHistory;
      continue;
    }
    bool ok = true;
    // Length is base + 3 + extra bits, one more from distance 0x2000 and two more from 0x40000;
    // symbol 270 with distance 9000 gives 3 + 1 = 4.
    if (symbol > 269) {
      int slot = symbol - 270;
      uint32_t length = kLengthBase[slot] + 3 + in.Get(kLengthBits[slot]);
      int distSlot = m_dd.Decode(in);
      if (distSlot < 0) return Fail("the packed data holds a code its table does not have");
      uint32_t distance = kDistBase[distSlot] + 1 + in.Get(kDistBits[distSlot]);
      if (distance >= 0x2000) length += distance >= 0x40000 ? 2 : 1;
      ok = CopyMatch(length, distance);
    } else if (symbol == 269) {
      if (!ReadTables(in)) return false;
      // Back to Unpack, which continues in DecodeAudio.
      if (m_bAudio) return true;
    } else if (symbol == 256) {
      // Before any match the last length is 0, so this copies nothing.
      ok = CopyMatch(m_nLastLength, m_nLastDist);
    } else if (symbol < 261) {
      // Symbol 257 takes the most recently stored distance, 260 the oldest of the four; the length
      // grows by 1, 2 or 3 from distances 0x101, 0x2000 and 0x40000.
      uint32_t distance = m_aOldDist[(m_nOldDistPtr - unsigned(symbol - 256)) & 3];
      int slot = m_rd.Decode(in);
      if (slot < 0) return Fail("the packed data holds a code its table does not have");
      uint32_t length = kLengthBase[slot] + 2 + in.Get(kLengthBits[slot]);
      if (distance >= 0x101) length += distance >= 0x40000 ? 3 : distance >= 0x2000 ? 2 : 1;
      ok = CopyMatch(length, distance);
    } else {
      // Two bytes at a short distance: symbol 261 copies from 1 to 4 bytes back.
      int slot = symbol - 261;
      ok = CopyMatch(2, kShortBase[slot] + 1 + in.Get(kShortBits[slot]));
    }
    if (!ok) return false;
  }
  return true;
}

bool CRARUnpack20::DecodeAudio(CRARBitInput& in) {
  uint8_t* window = m_pWindow.get();
  while (m_nOutDone + Pending() < m_nOutSize) {
    if (Pending() >= kFlushAt) Flush();
    in.Refill();
    if (in.Overrun()) return Fail("the packed data ends before the entry does");
    // Each channel has its own table and its own CRARAudio20 state.
    int symbol = m_md[m_nCurChannel].Decode(in);
    if (symbol < 0) return Fail("the packed data holds a code its table does not have");
    if (symbol == 256) {
      if (!ReadTables(in)) return false;
      // Back to Unpack, which continues in DecodeLz.
      if (!m_bAudio) return true;
      continue;
    }
    window[m_nUnpPtr] = m_aAudio[m_nCurChannel].Decode(symbol, m_nChannelDelta);
    m_nUnpPtr = (m_nUnpPtr + 1) & kMask;
    ++m_nHistory;
    // Channels take turns byte by byte: with two channels, bytes 0, 2 and 4 belong to channel 0.
    if (++m_nCurChannel == m_nChannels) m_nCurChannel = 0;
  }
  return true;
}

bool CRARUnpack20::CopyMatch(uint32_t nLength, uint32_t nDistance) {
  // Every match, even an empty or refused one, enters the ring of four old distances and becomes
  // the last match.
  m_nLastDist = m_aOldDist[m_nOldDistPtr++ & 3] = nDistance;
  m_nLastLength = nLength;
  if (nLength == 0) return true;
  // A match may reach back only over bytes decoded since the state was cleared.
  if (nDistance == 0 || nDistance > m_nHistory) return Fail("a match reaches back before the start of the data");
  uint8_t* window = m_pWindow.get();
  uint32_t src = (m_nUnpPtr - nDistance) & kMask, dst = m_nUnpPtr;
  // Neither range wraps past the window end, so plain pointers serve.
  if (src + nLength <= kWindowSize && dst + nLength <= kWindowSize) {
    uint8_t* d = window + dst;
    const uint8_t* s = window + src;
    uint32_t i = 0;
    // Eight bytes at once read only bytes written before this step.
    if (nDistance >= 8)
      for (; i + 8 <= nLength; i += 8) std::memcpy(d + i, s + i, 8);
    // Below distance 8 the source overlaps what this copy writes, so byte by byte repeats the
    // pattern: distance 1, length 5 writes the previous byte five times.
    for (; i < nLength; ++i) d[i] = s[i];
  } else {
    // A range wraps, so each index is masked.
    for (uint32_t i = 0; i < nLength; ++i) window[(dst + i) & kMask] = window[(src + i) & kMask];
  }
  m_nUnpPtr = (dst + nLength) & kMask;
  m_nHistory += nLength;
  return true;
}

void CRARUnpack20::Flush() {
  uint32_t n = Pending();
  // With pOut null nothing is copied, but the counts advance the same.
  uint64_t room = m_nOutSize > m_nOutDone ? m_nOutSize - m_nOutDone : 0;
  uint32_t copy = uint32_t(std::min<uint64_t>(n, room));
  if (m_pOut && copy > 0) {
    // Pending bytes may wrap: 0x200 bytes from 0xFFF00 copy 0x100 up to the window end and 0x100
    // from its start.
    uint32_t first = std::min(copy, kWindowSize - m_nWrPtr);
    std::memcpy(m_pOut + m_nOutDone, m_pWindow.get() + m_nWrPtr, first);
    std::memcpy(m_pOut + m_nOutDone + first, m_pWindow.get(), copy - first);
  }
  // Counts all pending bytes, even beyond room, so the decode loops end once nSize is reached.
  m_nOutDone += n;
  m_nWrPtr = m_nUnpPtr;
}

void CRARUnpack20::ReadTrailingTables(CRARBitInput& in) {
  // Needs 40 bits left; decodes one symbol and reads new tables only if it is the table-change
  // symbol.
  if (in.BitsLeft() < 40) return;
  int symbol = m_bAudio ? m_md[m_nCurChannel].Decode(in) : m_ld.Decode(in);
  if (symbol == (m_bAudio ? 256 : 269)) ReadTables(in);
  m_strError.clear();
}

}  // namespace qvcommon
