// CLexicalCmp: case-insensitive order of C strings, for string-keyed maps
// whose keys compare as the player's names do.
#pragma once

#include <strings.h>

namespace qvcommon {

class CLexicalCmp {
 public:
  bool operator()(const char* a, const char* b) const { return strcasecmp(a, b) < 0; }
};

}  // namespace qvcommon
