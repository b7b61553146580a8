// Conversions between Q3 texts and values.
#include "qvdemo/script/ScriptText.h"

#include "qvcommon/QVCommon.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace qvcommon;

namespace {

// Values that strtoll reads beyond 32 bits are clamped: "3000000000" gives INT_MAX.
int ClampToInt(long long ll) { return static_cast<int>(std::clamp<long long>(ll, INT_MIN, INT_MAX)); }

// Clamping happens before the cast because a float-to-int cast of an out-of-range value is
// undefined; values in range truncate toward zero, so -2.9 gives -2 and NaN gives 0.
int ClampToInt(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT_MAX;
  if (d <= -2147483648.0) return INT_MIN;
  return static_cast<int>(d);
}

// Returns false so that callers can return it directly after setting error and detail.
bool SetNotANumber(int iType) {
  QVSetLastError(QV_ERR_TYPE_MISMATCH);
  QVSetAdditionalErrorInformation("Q3: A value of type %d cannot be read as a number.", iType);
  return false;
}

}  // namespace

// strtoll skips leading white space, takes a sign and stops at the first non-digit: "12abc" gives
// 12, "abc" gives 0.
int Q3ParseDecimal(const char* szText) { return ClampToInt(std::strtoll(szText, nullptr, 10)); }

// Hex is cut to 32 bits instead of clamped, so "0xFFFFFFFF" reads as -1.
bool Q3ParseInt(const char* szText, int* piValue) {
  if ((szText[0] == '0') && (szText[1] == 'x' || szText[1] == 'X'))
    *piValue = static_cast<int>(static_cast<unsigned>(std::strtoull(szText + 2, nullptr, 16)));
  else
    *piValue = Q3ParseDecimal(szText);
  // Success is judged only by the result and the first character: " 0" fails and "-0" fails.
  return *piValue != 0 || szText[0] == '0';
}

// ".5" gives 0.5 and succeeds; "-0" gives -0.0f, which equals 0, and fails because the text starts
// with '-'.
bool Q3ParseFloat(const char* szText, float* pfValue) {
  *pfValue = std::strtof(szText, nullptr);
  return *pfValue != 0.0f || szText[0] == '0';
}

// The floats themselves are not checked: "(a,b)" reads as 0,0 and succeeds. "(1,2)" with iCount 3
// stops at the second comma and returns 2.
int Q3ParseVector(const char* szText, float* pfValues, int iCount) {
  const size_t nLength = std::strlen(szText);
  if (nLength < 2 || szText[0] != '(' || szText[nLength - 1] != ')') return 1;
  const char* p = szText + 1;
  for (int i = 0; i < iCount; ++i) {
    pfValues[i] = std::strtof(p, nullptr);
    if (i + 1 == iCount) break;
    const char* pComma = std::strchr(p, ',');
    if (!pComma) return i == 1 ? 2 : 1;
    p = pComma + 1;
  }
  return 0;
}

// memmove lets source and target overlap; with a capacity of 4, "hello" becomes "hel".
void CopyText(char* szTarget, int iCapacity, const char* szSource) {
  if (iCapacity <= 0) return;
  const size_t nCopy = std::min(std::strlen(szSource), static_cast<size_t>(iCapacity - 1));
  std::memmove(szTarget, szSource, nCopy);
  szTarget[nCopy] = '\0';
}

// Large or small values switch to exponent form: 1234.5 gives "1.23e+03".
void FormatFloat3(float f, char* szBuffer, size_t nSize) {
  std::snprintf(szBuffer, nSize, "%.3g", static_cast<double>(f));
}

// A null argument returns false without setting an error; Q3_V2, Q3_V3, Q3_OBJ and unknown types
// set the type-mismatch error.
bool ReadArgumentNumber(const qvscript::_sDataMember* pArgument, int* piValue) {
  if (!pArgument) return false;
  const void* p = pArgument->pAddress;
  switch (pArgument->iType) {
    case Q3_ARG:
      *piValue = Q3ParseDecimal(static_cast<const char*>(p));
      return true;
    case Q3_INT:
      std::memcpy(piValue, p, 4);
      return true;
    case Q3_BYTE:
    case Q3_BOOL:
      *piValue = *static_cast<const unsigned char*>(p);
      return true;
    // The float truncates and clamps: 3.7 gives 3 and 1e10 gives INT_MAX.
    case Q3_FLT: {
      float f;
      std::memcpy(&f, p, 4);
      *piValue = ClampToInt(static_cast<double>(f));
      return true;
    }
    default:
      return SetNotANumber(pArgument->iType);
  }
}

// Texts and floats keep their fraction ("2.5" gives 2.5); the other types go through the integer
// reading and fail where it fails.
bool ReadArgumentFloat(const qvscript::_sDataMember* pArgument, float* pfValue) {
  if (!pArgument) return false;
  if (pArgument->iType == Q3_ARG) {
    *pfValue = std::strtof(static_cast<const char*>(pArgument->pAddress), nullptr);
    return true;
  }
  if (pArgument->iType == Q3_FLT) {
    std::memcpy(pfValue, pArgument->pAddress, 4);
    return true;
  }
  int iValue;
  if (!ReadArgumentNumber(pArgument, &iValue)) return false;
  *pfValue = static_cast<float>(iValue);
  return true;
}
