// The Q3 value types in one table, and their constant records and texts.
#include "qvdemo/script/Q3Type.h"

#include "qvdemo/script/ScriptObject.h"
#include "qvdemo/script/ScriptText.h"

#include <cstdio>
#include <cstring>

namespace {

// Indexed by type id; entry 0 is unused.
const qvscript::_sQ3TypeInfo g_aTypes[] = {
    {0, nullptr, 0, 0},      {Q3_INT, "<int>", 4, 4},   {Q3_FLT, "<flt>", 4, 4},
    {Q3_ARG, "<arg>", 0, 0}, {Q3_BOOL, "<bool>", 1, 1}, {Q3_V2, "<v2>", 8, 8},
    {Q3_V3, "<v3>", 12, 12}, {Q3_BYTE, "<byte>", 1, 1}, {Q3_OBJ, "<obj>", 0, 2},
};

// Reads the i-th 4-byte float with memcpy, so unaligned record bytes work. The value is widened to
// double for the printf-style formats.
double Float(const void* p, int i) {
  float f;
  std::memcpy(&f, static_cast<const unsigned char*>(p) + 4 * i, 4);
  return static_cast<double>(f);
}

// "(a,b)" or "(a,b,c)" with each element in the style's float form.
void FormatVector(const void* pValue, int iCount, const char* szElement, char* szText, size_t nSize) {
  size_t n = 0;
  auto put = [&](const char* szFormat, double d) {
    if (n >= nSize) return;
    // snprintf returns the full length it wanted to write. After truncation n can reach nSize, and
    // the guard above then stops further writes.
    const int iWritten = std::snprintf(szText + n, nSize - n, szFormat, d);
    if (iWritten > 0) n += static_cast<size_t>(iWritten);
  };
  if (nSize == 0) return;
  szText[0] = '\0';
  if (nSize > 1) {
    szText[n++] = '(';
    szText[n] = '\0';
  }
  for (int i = 0; i < iCount; ++i) {
    put(szElement, Float(pValue, i));
    // A comma goes between elements and ")" after the last. It is skipped when only the terminator
    // still fits.
    if (n + 1 < nSize) {
      szText[n++] = i + 1 < iCount ? ',' : ')';
      szText[n] = '\0';
    }
  }
}

}  // namespace

const qvscript::_sQ3TextStyle kQ3ListingStyle = {"%g", "%g", "true", "false"};
const qvscript::_sQ3TextStyle kQ3PrintStyle = {"%f", "%f", "TRUE", "FALSE"};
const qvscript::_sQ3TextStyle kQ3DefineStyle = {"%.3g", "%02f", "True", "False"};
const qvscript::_sQ3TextStyle kQ3ArgumentStyle = {"%g", "%g", "TRUE", "FALSE"};

const qvscript::_sQ3TypeInfo* Q3GetTypeInfo(int iType) {
  // The table's rows sit at their type ids. Ids outside the range from Q3_INT to Q3_OBJ, including
  // 0, give null.
  if (iType < Q3_INT || iType > Q3_OBJ) return nullptr;
  return &g_aTypes[iType];
}

// Returns the number of bytes after the type byte, or a negative code. For text, this counts up to
// and including its zero: "ab" followed by a zero gives 3. For the other types it is the table's
// record size, such as 4 for an int or 2 for an object number.
int Q3RecordPayload(int iType, const unsigned char* pPayload, int iAvailable) {
  const qvscript::_sQ3TypeInfo* pInfo = Q3GetTypeInfo(iType);
  if (!pInfo) return Q3_RECORD_UNKNOWN_TYPE;
  if (iAvailable < 0) return Q3_RECORD_PAST_THE_END;
  if (iType == Q3_ARG) {
    // The check above keeps a negative length from reaching memchr.
    const void* pEnd = std::memchr(pPayload, 0, static_cast<size_t>(iAvailable));
    if (!pEnd) return Q3_RECORD_UNTERMINATED;
    return static_cast<int>(static_cast<const unsigned char*>(pEnd) - pPayload) + 1;
  }
  return pInfo->iRecordBytes <= iAvailable ? pInfo->iRecordBytes : Q3_RECORD_PAST_THE_END;
}

// Writes the layout Q3RecordPayload reads: the type byte, then the payload (text with its zero).
// Unknown types append nothing.
void Q3AppendRecord(std::string* psRecord, int iType, const void* pValue) {
  const qvscript::_sQ3TypeInfo* pInfo = Q3GetTypeInfo(iType);
  if (!pInfo) return;
  psRecord->push_back(static_cast<char>(iType));
  if (iType == Q3_ARG) {
    psRecord->append(static_cast<const char*>(pValue));
    psRecord->push_back('\0');
    return;
  }
  psRecord->append(static_cast<const char*>(pValue), static_cast<size_t>(pInfo->iRecordBytes));
}

int Q3ParseText(int iType, const char* szText, qvscript::_uQ3Value* pValue) {
  // The whole value is zeroed first. The result is 0 for a good text and 1 for a bad one. Types
  // without a text form, such as text or object, give -1.
  std::memset(pValue, 0, sizeof(*pValue));
  switch (iType) {
    case Q3_INT:
    case Q3_BYTE:
      return Q3ParseInt(szText, &pValue->i) ? 0 : 1;
    case Q3_FLT:
      return Q3ParseFloat(szText, &pValue->f) ? 0 : 1;
    case Q3_BOOL:
      // Any text other than "true" stores 0, but only "true" and "false" count as valid.
      pValue->uc = Q3Equal(szText, "true") ? 1 : 0;
      return Q3Equal(szText, "true") || Q3Equal(szText, "false") ? 0 : 1;
    case Q3_V2:
      return Q3ParseVector(szText, pValue->af, 2);
    case Q3_V3:
      return Q3ParseVector(szText, pValue->af, 3);
    default:
      return -1;
  }
}

bool Q3FormatValue(int iType, const void* pValue, const qvscript::_sQ3TextStyle& style, char* szText, size_t nSize) {
  // Returns false and leaves an empty string for types it cannot format. A byte prints as its
  // unsigned value.
  if (nSize == 0) return false;
  szText[0] = '\0';
  const auto* p = static_cast<const unsigned char*>(pValue);
  int i;
  switch (iType) {
    case Q3_INT:
      std::memcpy(&i, p, 4);
      std::snprintf(szText, nSize, "%d", i);
      return true;
    case Q3_BYTE:
      std::snprintf(szText, nSize, "%d", p[0]);
      return true;
    case Q3_FLT:
      std::snprintf(szText, nSize, style.szFloat, Float(p, 0));
      return true;
    case Q3_BOOL:
      std::snprintf(szText, nSize, "%s", p[0] ? style.szTrue : style.szFalse);
      return true;
    case Q3_V2:
      FormatVector(p, 2, style.szElement, szText, nSize);
      return true;
    case Q3_V3:
      FormatVector(p, 3, style.szElement, szText, nSize);
      return true;
    default:
      return false;
  }
}
