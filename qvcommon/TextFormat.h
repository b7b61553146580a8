// Formatted text as a std::string: one printf-style helper for the messages
// that loaders and tools build from numbers and names.
#pragma once

#include <string>

namespace qvcommon {

// The text printf would write, whatever its length.
std::string QVFormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qvcommon
