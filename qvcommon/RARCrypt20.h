// CRARCrypt20: the archive format's version-2.0 cipher, a 16-byte block cipher
// whose key is set up from the password and moves on with every block.
#pragma once

#include <cstdint>

namespace qvcommon {

class CRARCrypt20 {
 public:
  // Builds the substitution table and the key from the password (at most the
  // first 252 characters count).
  void SetKey(const char* password);
  // In place, one 16-byte block; blocks must come in the order of the stream.
  void DecryptBlock(uint8_t* block);
  void EncryptBlock(uint8_t* block);

 private:
  uint32_t Substitute(uint32_t t) const;
  // The next block's key depends on the ciphertext of this one.
  void UpdateKeys(const uint8_t* cipher);

  uint32_t m_aKey[4];
  uint8_t m_aSubst[256];
};

}  // namespace qvcommon
