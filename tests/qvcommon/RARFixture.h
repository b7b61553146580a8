// Small archives for the reader's tests, built byte by byte: stored entries,
// raw blocks, and packed streams of the version-2.0 method written with flat
// code tables (every symbol of a table the same length, so a symbol's code is
// its number), which is enough to place any literal or match where a test
// needs it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvcommon/Crc32.h"

namespace rarfixture {

inline void Put16(std::string& s, unsigned v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

struct SEntry {
  std::string strName;
  std::string strPacked;  // the data area as stored
  uint32_t nUnpacked = 0;
  uint32_t nCrc = 0;
  uint8_t nVersion = 20;
  uint8_t nMethod = 0x30;
  uint16_t nFlags = 0x8000;
  std::string strRawBlock;  // when set, written as it is instead of a file block
};

inline uint32_t Crc(const std::string& data) { return qvcommon::QVCrc32(0, data.data(), data.size()); }

inline SEntry Stored(const std::string& name, const std::string& data) {
  SEntry e;
  e.strName = name;
  e.strPacked = data;
  e.nUnpacked = uint32_t(data.size());
  e.nCrc = Crc(data);
  return e;
}

inline SEntry Packed(const std::string& name, const std::string& packed, const std::string& data, bool solid = false) {
  SEntry e = Stored(name, data);
  e.strPacked = packed;
  e.nMethod = 0x33;
  if (solid) e.nFlags |= 0x10;
  return e;
}

inline SEntry RawBlock(const std::string& bytes) {
  SEntry e;
  e.strRawBlock = bytes;
  return e;
}

inline std::string FileHeader(const SEntry& e) {
  std::string h;
  h += char(0x74);
  Put16(h, e.nFlags);
  Put16(h, unsigned(32 + e.strName.size()));
  Put32(h, uint32_t(e.strPacked.size()));
  Put32(h, e.nUnpacked);
  h += char(2);
  Put32(h, e.nCrc);
  Put32(h, 0x5A8E3C21);
  h += char(e.nVersion);
  h += char(e.nMethod);
  Put16(h, unsigned(e.strName.size()));
  Put32(h, 0x20);
  h += e.strName;
  std::string block;
  Put16(block, Crc(h) & 0xFFFF);
  return block + h;
}

inline std::string Archive(const std::vector<SEntry>& entries, uint16_t mainFlags = 0) {
  std::string s("Rar!\x1A\x07\x00", 7);
  std::string main;
  main += char(0x73);
  Put16(main, mainFlags);
  Put16(main, 13);
  Put16(main, 0);
  Put32(main, 0);
  Put16(s, Crc(main) & 0xFFFF);
  s += main;
  for (const SEntry& e : entries) s += e.strRawBlock.empty() ? FileHeader(e) + e.strPacked : e.strRawBlock;
  return s;
}

// Bits of a packed stream, most significant first.
class CBitWriter {
 public:
  void Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      m_nAcc = (m_nAcc << 1) | ((value >> i) & 1);
      if (++m_nBits == 8) {
        m_str += char(m_nAcc);
        m_nAcc = 0;
        m_nBits = 0;
      }
    }
  }
  std::string Finish() {
    if (m_nBits) Bits(0, 8 - m_nBits);
    return m_str;
  }

 private:
  std::string m_str;
  uint32_t m_nAcc = 0;
  int m_nBits = 0;
};

// A packed stream of the LZ mode with flat tables: main symbols 9 bits (or
// more), distance slots 6 bits, length slots 5 bits.
class CPackWriter {
 public:
  // New tables: the pre-table at 5 bits a symbol, then every length.
  void Tables(int mainBits = 9) {
    m_nMainBits = mainBits;
    m_w.Bits(0, 2);
    for (int i = 0; i < 19; ++i) m_w.Bits(5, 4);
    for (int i = 0; i < 298; ++i) m_w.Bits(unsigned(mainBits), 5);
    for (int i = 0; i < 48; ++i) m_w.Bits(6, 5);
    for (int i = 0; i < 28; ++i) m_w.Bits(5, 5);
  }
  void Literal(uint8_t byte) { m_w.Bits(byte, m_nMainBits); }
  void Symbol(unsigned symbol) { m_w.Bits(symbol, m_nMainBits); }
  void Raw(uint32_t value, int count) { m_w.Bits(value, count); }
  // A match of length 3 to 258 (more for far distances) at distance 1 to 1 MiB.
  void Match(uint32_t length, uint32_t distance) {
    static const uint32_t kDistBase[48] = {
        0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
        64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
        4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
        262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
    static const int kDistBits[48] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                      7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                      15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
    static const uint32_t kLenBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                          24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
    static const int kLenBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                     2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
    uint32_t coded = length - (distance >= 0x2000) - (distance >= 0x40000) - 3;
    int ls = 27;
    while (kLenBase[ls] > coded) --ls;
    int ds = 47;
    while (kDistBase[ds] + 1 > distance) --ds;
    Symbol(270 + unsigned(ls));
    m_w.Bits(coded - kLenBase[ls], kLenBits[ls]);
    m_w.Bits(unsigned(ds), 6);
    m_w.Bits(distance - kDistBase[ds] - 1, kDistBits[ds]);
  }
  std::string Finish() { return m_w.Finish(); }

 private:
  CBitWriter m_w;
  int m_nMainBits = 9;
};

}  // namespace rarfixture
