// CRC-32 (polynomial 0xEDB88320, the common table form): the checksum of the
// archive's headers and entries, and part of the archive cipher's key set-up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvcommon {

// The 256-entry table, built once.
const uint32_t* QVCrc32Table();
// Continues crc (0 to start) over size bytes; the result is the finished
// checksum, so that updates chain: QVCrc32(QVCrc32(0, a, n), b, m).
uint32_t QVCrc32(uint32_t crc, const void* data, size_t size);

}  // namespace qvcommon
