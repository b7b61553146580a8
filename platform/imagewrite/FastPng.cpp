// A fast PNG encoder for frame capture. Rows are filtered with "Sub" (each
// byte minus the same byte of the pixel before), which turns flat areas and
// even gradients into repeats and smooth pictures into small numbers; deflate
// then codes only repeats at a distance of one pixel or one byte, with
// Huffman codes made for each frame. No searching, so a frame of 800 x 600
// takes a few milliseconds, where a general compressor spends tens.
#include "platform/imagewrite/FastPng.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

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
  void Flush() {
    if (m_iCount > 0) Bits(0, 8 - m_iCount);
  }

 private:
  std::vector<unsigned char>& m_Out;
  uint64_t m_uBuffer = 0;
  int m_iCount = 0;
};

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// A literal byte (length 0) or a repeat of length 3..258 at distance 1 or 4.
struct SToken {
  uint16_t length;
  uint8_t value;
  uint8_t distance;
};

int LengthCode(int length) {
  int code = 28;
  while (kLengthBase[code] > length) --code;
  return code;
}

// The length of the repeat at i with the given distance, at most 258.
int RepeatLength(const unsigned char* p, size_t i, size_t n, int distance) {
  if (i < static_cast<size_t>(distance)) return 0;
  size_t limit = n - i < 258 ? n - i : 258;
  size_t k = 0;
  while (k < limit && p[i + k] == p[i + k - distance]) ++k;
  return static_cast<int>(k);
}

std::vector<SToken> Tokenize(const std::vector<unsigned char>& data) {
  std::vector<SToken> tokens;
  tokens.reserve(data.size() / 2);
  const unsigned char* p = data.data();
  const size_t n = data.size();
  for (size_t i = 0; i < n;) {
    int best = RepeatLength(p, i, n, 4), distance = 4;
    if (best < 3) {
      best = RepeatLength(p, i, n, 1);
      distance = 1;
    }
    if (best >= 3) {
      tokens.push_back({static_cast<uint16_t>(best), 0, static_cast<uint8_t>(distance)});
      i += static_cast<size_t>(best);
    } else {
      tokens.push_back({0, p[i], 0});
      ++i;
    }
  }
  return tokens;
}

// Huffman code lengths for the frequencies, none longer than maxLength: the
// frequencies are halved until the tree is shallow enough (rare for images).
std::vector<uint8_t> CodeLengths(std::vector<uint32_t> freq, int maxLength) {
  const size_t n = freq.size();
  std::vector<uint8_t> lengths(n, 0);
  for (;;) {
    // Nodes: leaves first, then the inner nodes the merging makes.
    std::vector<uint64_t> weight;
    std::vector<int> parent;
    std::vector<std::pair<uint64_t, int>> heap;
    for (size_t i = 0; i < n; ++i) {
      weight.push_back(freq[i]);
      parent.push_back(-1);
      if (freq[i]) heap.push_back({freq[i], static_cast<int>(i)});
    }
    auto greater = [](const auto& a, const auto& b) { return a.first > b.first; };
    std::make_heap(heap.begin(), heap.end(), greater);
    while (heap.size() > 1) {
      std::pop_heap(heap.begin(), heap.end(), greater);
      auto a = heap.back();
      heap.pop_back();
      std::pop_heap(heap.begin(), heap.end(), greater);
      auto b = heap.back();
      heap.pop_back();
      const int node = static_cast<int>(weight.size());
      weight.push_back(a.first + b.first);
      parent.push_back(-1);
      parent[static_cast<size_t>(a.second)] = parent[static_cast<size_t>(b.second)] = node;
      heap.push_back({a.first + b.first, node});
      std::push_heap(heap.begin(), heap.end(), greater);
    }
    int deepest = 0;
    for (size_t i = 0; i < n; ++i) {
      if (!freq[i]) continue;
      int depth = 0;
      for (int k = parent[i]; k >= 0; k = parent[static_cast<size_t>(k)]) ++depth;
      lengths[i] = static_cast<uint8_t>(depth < 1 ? 1 : depth);
      deepest = std::max(deepest, depth);
    }
    if (deepest <= maxLength) return lengths;
    for (uint32_t& f : freq)
      if (f) f = (f + 1) / 2;
  }
}

// Canonical codes from code lengths, bit-reversed for the LSB-first stream.
std::vector<uint32_t> Codes(const std::vector<uint8_t>& lengths) {
  int count[16] = {}, next[16] = {};
  for (uint8_t l : lengths) ++count[l];
  count[0] = 0;
  for (int bits = 1, code = 0; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<uint32_t> codes(lengths.size(), 0);
  for (size_t i = 0; i < lengths.size(); ++i) {
    const int l = lengths[i];
    if (!l) continue;
    const uint32_t code = static_cast<uint32_t>(next[l]++);
    uint32_t reversed = 0;
    for (int b = 0; b < l; ++b) reversed |= ((code >> b) & 1u) << (l - 1 - b);
    codes[i] = reversed;
  }
  return codes;
}

// The code lengths of both alphabets, run-length coded with the symbols 16
// (repeat the previous 3..6 times), 17 (3..10 zeros) and 18 (11..138 zeros).
struct SLengthSymbol {
  uint8_t symbol, extra;
};
std::vector<SLengthSymbol> RunLengths(const std::vector<uint8_t>& all) {
  std::vector<SLengthSymbol> out;
  for (size_t i = 0; i < all.size();) {
    size_t run = 1;
    while (i + run < all.size() && all[i + run] == all[i]) ++run;
    if (all[i] == 0 && run >= 3) {
      const size_t take = std::min<size_t>(run, 138);
      if (take >= 11)
        out.push_back({18, static_cast<uint8_t>(take - 11)});
      else
        out.push_back({17, static_cast<uint8_t>(take - 3)});
      i += take;
    } else if (all[i] != 0 && run >= 4) {
      out.push_back({all[i], 0});
      const size_t take = std::min<size_t>(run - 1, 6);
      out.push_back({16, static_cast<uint8_t>(take - 3)});
      i += 1 + take;
    } else {
      out.push_back({all[i], 0});
      ++i;
    }
  }
  return out;
}

// One block with codes made for this data (deflate's dynamic Huffman block).
void WriteBlock(CBitWriter& bits, const std::vector<SToken>& tokens) {
  std::vector<uint32_t> litFreq(286, 0), distFreq(30, 0);
  for (const SToken& t : tokens) {
    if (t.length) {
      ++litFreq[static_cast<size_t>(257 + LengthCode(t.length))];
      ++distFreq[static_cast<size_t>(t.distance - 1)];
    } else {
      ++litFreq[t.value];
    }
  }
  litFreq[256] = 1;
  // Two distance codes at least, so that the distance tree is complete.
  distFreq[0] = std::max(distFreq[0], 1u);
  distFreq[3] = std::max(distFreq[3], 1u);
  const std::vector<uint8_t> litLengths = CodeLengths(litFreq, 15), distLengths = CodeLengths(distFreq, 15);
  const std::vector<uint32_t> litCodes = Codes(litLengths), distCodes = Codes(distLengths);

  size_t hlit = 286, hdist = 30;
  while (hlit > 257 && !litLengths[hlit - 1]) --hlit;
  while (hdist > 1 && !distLengths[hdist - 1]) --hdist;
  std::vector<uint8_t> all(litLengths.begin(), litLengths.begin() + static_cast<std::ptrdiff_t>(hlit));
  all.insert(all.end(), distLengths.begin(), distLengths.begin() + static_cast<std::ptrdiff_t>(hdist));
  const std::vector<SLengthSymbol> runs = RunLengths(all);
  std::vector<uint32_t> clFreq(19, 0);
  for (const SLengthSymbol& r : runs) ++clFreq[r.symbol];
  const std::vector<uint8_t> clLengths = CodeLengths(clFreq, 7);
  const std::vector<uint32_t> clCodes = Codes(clLengths);
  static constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  size_t hclen = 19;
  while (hclen > 4 && !clLengths[static_cast<size_t>(kOrder[hclen - 1])]) --hclen;

  bits.Bits(1, 1);  // the last block
  bits.Bits(2, 2);  // dynamic Huffman codes
  bits.Bits(static_cast<uint32_t>(hlit - 257), 5);
  bits.Bits(static_cast<uint32_t>(hdist - 1), 5);
  bits.Bits(static_cast<uint32_t>(hclen - 4), 4);
  for (size_t i = 0; i < hclen; ++i) bits.Bits(clLengths[static_cast<size_t>(kOrder[i])], 3);
  for (const SLengthSymbol& r : runs) {
    bits.Bits(clCodes[r.symbol], clLengths[r.symbol]);
    if (r.symbol == 16) bits.Bits(r.extra, 2);
    if (r.symbol == 17) bits.Bits(r.extra, 3);
    if (r.symbol == 18) bits.Bits(r.extra, 7);
  }
  for (const SToken& t : tokens) {
    if (!t.length) {
      bits.Bits(litCodes[t.value], litLengths[t.value]);
      continue;
    }
    const int code = LengthCode(t.length);
    const size_t symbol = static_cast<size_t>(257 + code);
    bits.Bits(litCodes[symbol], litLengths[symbol]);
    if (kLengthExtra[code]) bits.Bits(static_cast<uint32_t>(t.length - kLengthBase[code]), kLengthExtra[code]);
    const size_t d = static_cast<size_t>(t.distance - 1);
    bits.Bits(distCodes[d], distLengths[d]);
  }
  bits.Bits(litCodes[256], litLengths[256]);
}

void Deflate(const std::vector<unsigned char>& data, std::vector<unsigned char>& out) {
  out.push_back(0x78);  // zlib: deflate, 32 KiB window
  out.push_back(0x01);  // fastest, no dictionary; 0x7801 is a multiple of 31
  CBitWriter bits(out);
  WriteBlock(bits, Tokenize(data));
  bits.Flush();
  const unsigned char* p = data.data();
  const size_t n = data.size();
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
