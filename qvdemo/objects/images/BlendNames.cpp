// Blend factors and operations by name.
#include "qvdemo/objects/images/BlendNames.h"

#include <cstring>

#include "qvcommon/QVCommon.h"

namespace {

struct _sBlendName {
  const char* szName;
  int iValue;
};

// Names are compared exactly with strcmp, so "srcalpha" is not found. No entry has the value 0 or
// a negative value.
constexpr _sBlendName kFactors[] = {
    {"ZERO", 1},         {"ONE", 2},           {"SRCCOLOR", 3},         {"INVSRCCOLOR", 4},  {"SRCALPHA", 5},
    {"INVSRCALPHA", 6},  {"DESTALPHA", 7},     {"INVDESTALPHA", 8},     {"DESTCOLOR", 9},    {"INVDESTCOLOR", 10},
    {"SRCALPHASAT", 11}, {"BOTHSRCALPHA", 12}, {"BOTHINVSRCALPHA", 13}, {"BLENDFACTOR", 14}, {"INVBLENDFACTOR", 15},
};

constexpr _sBlendName kOps[] = {{"ADD", 1}, {"SUB", 2}, {"REVSUB", 3}, {"MIN", 4}, {"MAX", 5}};

template <size_t N>
int Find(const _sBlendName (&table)[N], const char* szName) {
  // A null name gives -1, just like an unknown name, so QVBlendNameFound reports both cases the
  // same way.
  if (!szName) return -1;
  for (const _sBlendName& e : table)
    if (std::strcmp(e.szName, szName) == 0) return e.iValue;
  return -1;
}

}  // namespace

int QVBlendFactorByName(const char* szName) { return Find(kFactors, szName); }
int QVBlendOpByName(const char* szName) { return Find(kOps, szName); }

bool QVBlendNameFound(int value) {
  // Any non-negative value counts as found. Every table value is at least 1, so only the -1 from a
  // failed lookup takes the error path.
  if (value >= 0) return true;
  qvcommon::QVSetLastError(qvcommon::QV_ERR_UNEXPECTED_VALUE);
  qvcommon::QVSetAdditionalErrorInformation("No valid blendmode specified!");
  return false;
}
