// A fast PNG encoder for frame capture. Rows are filtered with "Sub" (each
// byte minus the same byte of the pixel before), which turns flat areas and
// even gradients into repeats; deflate then codes only repeats at a distance
// of one pixel or one byte, with the fixed Huffman table. No searching, so a
// frame of 800 x 600 takes a few milliseconds, where a general compressor
// spends tens; demo frames, mostly flat colour and smooth fades, stay small.
#include "platform/imagewrite/FastPng.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Deflate's bit stream: least significant bit first.
class CBitWriter {
 public:
  explicit CBitWriter(std::vector<unsigned char>& out) : m_Out(out) {}
  void Bits(uint32_t value, int count) {
    m_uBuffer |= static_cast<uint64_t>(value) << m_iCount;
    m_iCount += count;
    while (m_iCount >= 8) {
      m_Out.push_back(static_cast<unsigned char>(m_uBuffer));
      m_uBuffer >>= 8;
      m_iCount -= 8;
    }
  }
  // Huffman codes are defined most significant bit first.
  void Code(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    Bits(reversed, length);
  }
  void Flush() {
    if (m_iCount > 0) Bits(0, 8 - m_iCount);
  }

 private:
  std::vector<unsigned char>& m_Out;
  uint64_t m_uBuffer = 0;
  int m_iCount = 0;
};

// The fixed literal/length code of deflate.
void Symbol(CBitWriter& bits, int symbol) {
  if (symbol < 144)
    bits.Code(0x30 + symbol, 8);
  else if (symbol < 256)
    bits.Code(0x190 + symbol - 144, 9);
  else if (symbol < 280)
    bits.Code(symbol - 256, 7);
  else
    bits.Code(0xC0 + symbol - 280, 8);
}

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

void Match(CBitWriter& bits, int length, int distance) {
  int code = 28;
  while (kLengthBase[code] > length) --code;
  Symbol(bits, 257 + code);
  if (kLengthExtra[code]) bits.Bits(static_cast<uint32_t>(length - kLengthBase[code]), kLengthExtra[code]);
  // Distances 1 to 4 have the codes 0 to 3 and no extra bits.
  bits.Code(static_cast<uint32_t>(distance - 1), 5);
}

// The length of the repeat at i with the given distance, at most 258.
int RepeatLength(const unsigned char* p, size_t i, size_t n, int distance) {
  if (i < static_cast<size_t>(distance)) return 0;
  size_t limit = n - i < 258 ? n - i : 258;
  size_t k = 0;
  while (k < limit && p[i + k] == p[i + k - distance]) ++k;
  return static_cast<int>(k);
}

void Deflate(const std::vector<unsigned char>& data, std::vector<unsigned char>& out) {
  out.push_back(0x78);  // zlib: deflate, 32 KiB window
  out.push_back(0x01);  // fastest, no dictionary; 0x7801 is a multiple of 31
  CBitWriter bits(out);
  bits.Bits(1, 1);  // the last block
  bits.Bits(1, 2);  // fixed Huffman codes
  const unsigned char* p = data.data();
  const size_t n = data.size();
  size_t i = 0;
  while (i < n) {
    int best = RepeatLength(p, i, n, 4), distance = 4;
    if (best < 3) {
      best = RepeatLength(p, i, n, 1);
      distance = 1;
    }
    if (best >= 3) {
      Match(bits, best, distance);
      i += static_cast<size_t>(best);
    } else {
      Symbol(bits, p[i]);
      ++i;
    }
  }
  Symbol(bits, 256);
  bits.Flush();
  uint32_t a = 1, b = 0;
  for (size_t k = 0; k < n;) {
    // 5552 bytes keep the sums below 2^32 before the modulo.
    size_t end = k + 5552 < n ? k + 5552 : n;
    for (; k < end; ++k) {
      a += p[k];
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  const uint32_t adler = (b << 16) | a;
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(adler >> s));
}

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

void PutBig(std::vector<unsigned char>& out, uint32_t value) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(value >> s));
}

void Chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, size_t size) {
  PutBig(out, static_cast<uint32_t>(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t k = start; k < out.size(); ++k) crc = CrcTable()[(crc ^ out[k]) & 0xFF] ^ (crc >> 8);
  PutBig(out, crc ^ 0xFFFFFFFFu);
}

}  // namespace

bool QVEncodeFastPNG(std::vector<unsigned char>& out, int iWidth, int iHeight, const void* pRGBA, int iStride) {
  if (!pRGBA || iWidth <= 0 || iHeight <= 0 || iStride < iWidth * 4 || iWidth > (1 << 24) || iHeight > (1 << 24))
    return false;
  const size_t rowBytes = static_cast<size_t>(iWidth) * 4;
  std::vector<unsigned char> filtered((rowBytes + 1) * static_cast<size_t>(iHeight));
  const auto* src = static_cast<const unsigned char*>(pRGBA);
  for (int y = 0; y < iHeight; ++y) {
    const unsigned char* row = src + static_cast<size_t>(y) * static_cast<size_t>(iStride);
    unsigned char* dst = filtered.data() + static_cast<size_t>(y) * (rowBytes + 1);
    dst[0] = 1;  // "Sub"
    std::memcpy(dst + 1, row, 4);
    for (size_t k = 4; k < rowBytes; ++k) dst[1 + k] = static_cast<unsigned char>(row[k] - row[k - 4]);
  }
  std::vector<unsigned char> idat;
  idat.reserve(filtered.size() / 4);
  Deflate(filtered, idat);

  out.clear();
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), signature, signature + 8);
  std::vector<unsigned char> header;
  PutBig(header, static_cast<uint32_t>(iWidth));
  PutBig(header, static_cast<uint32_t>(iHeight));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  Chunk(out, "IHDR", header.data(), header.size());
  Chunk(out, "IDAT", idat.data(), idat.size());
  Chunk(out, "IEND", nullptr, 0);
  return true;
}
