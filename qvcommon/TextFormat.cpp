// Formatted text as a std::string.
#include "qvcommon/TextFormat.h"

#include <cstdarg>
#include <cstdio>

namespace qvcommon {

// Measures on a copy of the arguments, since each pass uses a va_list up, then writes into the
// string; size + 1 covers its terminator. An error gives empty text.
std::string QVFormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int iLength = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(iLength > 0 ? static_cast<size_t>(iLength) : 0, '\0');
  if (iLength > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

}  // namespace qvcommon
