// CRC-32 by table, one byte at a time, and by slices of eight for long runs.
#include "qvcommon/Crc32.h"

namespace qvcommon {

namespace {

struct SCrcTables {
  uint32_t a[8][256];
  SCrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      a[0][i] = c;
    }
    // a[k][i]: the table byte i contributes when k more zero bytes follow it.
    for (int k = 1; k < 8; ++k)
      for (int i = 0; i < 256; ++i) a[k][i] = (a[k - 1][i] >> 8) ^ a[0][a[k - 1][i] & 0xFF];
  }
};

const SCrcTables& Tables() {
  static const SCrcTables s_tables;
  return s_tables;
}

}  // namespace

const uint32_t* QVCrc32Table() { return Tables().a[0]; }

uint32_t QVCrc32(uint32_t crc, const void* data, size_t size) {
  const SCrcTables& t = Tables();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  for (; size >= 8; size -= 8, p += 8) {
    uint32_t lo = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    crc = t.a[7][lo & 0xFF] ^ t.a[6][(lo >> 8) & 0xFF] ^ t.a[5][(lo >> 16) & 0xFF] ^ t.a[4][lo >> 24] ^ t.a[3][p[4]] ^
          t.a[2][p[5]] ^ t.a[1][p[6]] ^ t.a[0][p[7]];
  }
  for (; size > 0; --size) crc = (crc >> 8) ^ t.a[0][(crc ^ *p++) & 0xFF];
  return ~crc;
}

}  // namespace qvcommon
