// CRARUnpack20: the archive format's version-2.0 compression method, LZ77
// over a 1 MiB window with Huffman-coded symbols, and its audio mode. The
// window, tables and distances outlive one entry so that the entries of a
// solid archive can go on from the state the one before left.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qvcommon/RARAudio20.h"
#include "qvcommon/RARBitInput.h"
#include "qvcommon/RARHuffman.h"

namespace qvcommon {

class CRARUnpack20 {
 public:
  static const uint32_t kWindowSize = 1u << 20;

  CRARUnpack20();
  // Forgets everything, window included (which is freed).
  void Reset();
  // Decodes one entry of nSize bytes into pOut (which may be null to decode
  // into the window only, for an earlier entry of a solid archive). bSolid
  // goes on from the previous entry; otherwise the state starts cleared.
  // False with the reason in GetError when the data does not decode.
  bool Unpack(CRARBitInput& in, uint8_t* pOut, uint64_t nSize, bool bSolid);
  const std::string& GetError() const { return m_strError; }

 private:
  bool Fail(const char* pcWhy);
  void ClearState();
  bool ReadTables(CRARBitInput& in);
  bool ReadLengths(CRARBitInput& in, const CRARHuffman& pre, uint8_t* pTable, int nSize);
  bool DecodeLz(CRARBitInput& in);
  bool DecodeAudio(CRARBitInput& in);
  // A solid archive's next entry may begin with the tables this one ends on.
  void ReadTrailingTables(CRARBitInput& in);
  bool CopyMatch(uint32_t nLength, uint32_t nDistance);
  // Moves what the window holds beyond the last flush to the output.
  void Flush();
  uint32_t Pending() const { return (m_nUnpPtr - m_nWrPtr) & (kWindowSize - 1); }

  std::unique_ptr<uint8_t[]> m_pWindow;
  uint32_t m_nUnpPtr, m_nWrPtr;
  // Bytes decoded since the state was cleared: no match may reach further.
  uint64_t m_nHistory;
  uint8_t* m_pOut;
  uint64_t m_nOutSize, m_nOutDone;

  CRARHuffman m_ld, m_dd, m_rd;
  CRARHuffman m_md[4];
  uint8_t m_aOldLengths[257 * 4];
  bool m_bTablesRead;
  bool m_bAudio;
  int m_nChannels, m_nCurChannel, m_nChannelDelta;
  CRARAudio20 m_aAudio[4];
  uint32_t m_aOldDist[4];
  unsigned m_nOldDistPtr;
  uint32_t m_nLastDist, m_nLastLength;
  std::string m_strError;
};

}  // namespace qvcommon
