// The version-2.0 archive cipher: a 32-round Feistel network over four 32-bit
// words, with a byte substitution table shuffled by the password.
#include "qvcommon/RARCrypt20.h"

#include <cstring>
#include <utility>

#include "qvcommon/Crc32.h"

namespace qvcommon {

namespace {

const int kRounds = 32;
const int kMaxPassword = 252;

// The substitution table before the password shuffles it (a permutation).
const uint8_t kInitialSubst[256] = {
    215, 19,  149, 35,  73,  197, 192, 205, 249, 28,  16,  119, 48,  221, 2,   42,  232, 1,   177, 233, 14,  88,
    219, 25,  223, 195, 244, 90,  87,  239, 153, 137, 255, 199, 147, 70,  92,  66,  246, 13,  216, 40,  62,  29,
    217, 230, 86,  6,   71,  24,  171, 196, 101, 113, 218, 123, 93,  91,  163, 178, 202, 67,  44,  235, 107, 250,
    75,  234, 49,  167, 125, 211, 83,  114, 157, 144, 32,  193, 143, 36,  158, 124, 247, 187, 89,  214, 141, 47,
    121, 228, 61,  130, 213, 194, 174, 251, 97,  110, 54,  229, 115, 57,  152, 94,  105, 243, 212, 55,  209, 245,
    63,  11,  164, 200, 31,  156, 81,  176, 227, 21,  76,  99,  139, 188, 127, 17,  248, 51,  207, 120, 189, 210,
    8,   226, 41,  72,  183, 203, 135, 165, 166, 60,  98,  7,   122, 38,  155, 170, 69,  172, 252, 238, 39,  134,
    59,  128, 236, 27,  240, 80,  131, 3,   85,  206, 145, 79,  154, 142, 159, 220, 201, 133, 74,  64,  20,  129,
    224, 185, 138, 103, 173, 182, 43,  34,  254, 82,  198, 151, 231, 180, 58,  10,  118, 26,  102, 12,  50,  132,
    22,  191, 136, 111, 162, 179, 45,  4,   148, 108, 161, 56,  78,  126, 242, 222, 15,  175, 146, 23,  33,  241,
    181, 190, 77,  225, 0,   46,  169, 186, 68,  95,  237, 65,  53,  208, 253, 168, 9,   18,  100, 52,  116, 184,
    160, 96,  109, 37,  30,  106, 140, 104, 150, 5,   204, 117, 112, 84};

const uint32_t kInitialKey[4] = {0xD3A3B879u, 0x3F6D12F7u, 0x7515A235u, 0xA4E7F123u};

// Used only with 11 and 17, so the shift by 32 - n stays in range.
uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace

void CRARCrypt20::SetKey(const char* password) {
  // Sixteen zero bytes past the longest password let the last pair and the last encrypted block
  // read zeros.
  uint8_t psw[kMaxPassword + 16] = {};
  // At most 252 characters count; a null password acts as an empty one, which leaves the initial
  // table and key as they are.
  size_t length = password ? strnlen(password, kMaxPassword) : 0;
  std::memcpy(psw, password ? password : "", length);
  std::memcpy(m_aKey, kInitialKey, sizeof m_aKey);
  std::memcpy(m_aSubst, kInitialSubst, sizeof m_aSubst);
  const uint32_t* crc = QVCrc32Table();
  // Each pair of password bytes walks a run of swaps through the table, once
  // for every value j; an odd length pairs the last byte with a zero.
  for (int j = 0; j < 256; ++j) {
    // For a 5-character password the pairs are (0,1), (2,3) and (4, a zero byte), each walked 256
    // times, and then one 16-byte block is encrypted.
    for (size_t i = 0; i < length; i += 2) {
      uint8_t n2 = uint8_t(crc[(psw[i + 1] + j) & 0xFF]);
      uint8_t n1 = uint8_t(crc[(psw[i] - j) & 0xFF]);
      // Each run swaps from n1 upward until it reaches n2, at most 255 swaps; its partner, n1 + i
      // + k, moves two places per swap.
      for (unsigned k = 1; n1 != n2; n1 = uint8_t(n1 + 1), ++k) std::swap(m_aSubst[n1], m_aSubst[(n1 + i + k) & 0xFF]);
    }
  }
  // Encrypting the zero-padded password moves the key on.
  for (size_t i = 0; i < length; i += 16) EncryptBlock(psw + i);
}

uint32_t CRARCrypt20::Substitute(uint32_t t) const {
  // Each of the four bytes passes through the table on its own.
  return uint32_t(m_aSubst[t & 0xFF]) | uint32_t(m_aSubst[(t >> 8) & 0xFF]) << 8 |
         uint32_t(m_aSubst[(t >> 16) & 0xFF]) << 16 | uint32_t(m_aSubst[t >> 24]) << 24;
}

void CRARCrypt20::UpdateKeys(const uint8_t* cipher) {
  const uint32_t* crc = QVCrc32Table();
  // Every ciphertext byte XORs a CRC table entry into the key word of its column: bytes 0, 4, 8
  // and 12 go into word 0, and so on.
  for (int i = 0; i < 16; i += 4)
    for (int k = 0; k < 4; ++k) m_aKey[k] ^= crc[cipher[i + k]];
}

void CRARCrypt20::EncryptBlock(uint8_t* block) {
  uint32_t a = Get32(block) ^ m_aKey[0], b = Get32(block + 4) ^ m_aKey[1];
  uint32_t c = Get32(block + 8) ^ m_aKey[2], d = Get32(block + 12) ^ m_aKey[3];
  // Each round mixes c and d into a and b through the table, then the halves trade places; the
  // output takes the halves in swapped order.
  for (int i = 0; i < kRounds; ++i) {
    uint32_t ta = a ^ Substitute((c + Rol(d, 11)) ^ m_aKey[i & 3]);
    uint32_t tb = b ^ Substitute((d ^ Rol(c, 17)) + m_aKey[i & 3]);
    a = c;
    b = d;
    c = ta;
    d = tb;
  }
  Put32(block, c ^ m_aKey[0]);
  Put32(block + 4, d ^ m_aKey[1]);
  Put32(block + 8, a ^ m_aKey[2]);
  Put32(block + 12, b ^ m_aKey[3]);
  // UpdateKeys receives the ciphertext just written, the same bytes DecryptBlock passes, so both
  // directions move their keys alike.
  UpdateKeys(block);
}

void CRARCrypt20::DecryptBlock(uint8_t* block) {
  uint8_t cipher[16];
  // The ciphertext is saved first because the block is overwritten in place, yet the key update
  // needs it.
  std::memcpy(cipher, block, 16);
  uint32_t a = Get32(block) ^ m_aKey[0], b = Get32(block + 4) ^ m_aKey[1];
  uint32_t c = Get32(block + 8) ^ m_aKey[2], d = Get32(block + 12) ^ m_aKey[3];
  // The same round runs with the round-key order reversed, word i & 3 for i from 31 down to 0,
  // which undoes EncryptBlock's rounds.
  for (int i = kRounds - 1; i >= 0; --i) {
    uint32_t ta = a ^ Substitute((c + Rol(d, 11)) ^ m_aKey[i & 3]);
    uint32_t tb = b ^ Substitute((d ^ Rol(c, 17)) + m_aKey[i & 3]);
    a = c;
    b = d;
    c = ta;
    d = tb;
  }
  Put32(block, c ^ m_aKey[0]);
  Put32(block + 4, d ^ m_aKey[1]);
  Put32(block + 8, a ^ m_aKey[2]);
  Put32(block + 12, b ^ m_aKey[3]);
  UpdateKeys(cipher);
}

}  // namespace qvcommon
