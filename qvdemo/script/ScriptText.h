// Conversions between Q3 texts and values, shared by the compiler (constants)
// and the built-ins (assignment, conversion, the clock).
#pragma once

#include "qvdemo/script/ScriptObject.h"

#include <cstddef>

// Decimal number at the start of a text, as atoi reads it (0 when there is
// none); values beyond 32 bits are clamped.
int Q3ParseDecimal(const char* szText);
// Hexadecimal after a leading "0x" or "0X", else decimal; false when the
// result is 0 although the text does not start with "0".
bool Q3ParseInt(const char* szText, int* piValue);
// Decimal float; false when the result is 0 although the text does not
// start with "0".
bool Q3ParseFloat(const char* szText, float* pfValue);
// "(<float>,<float>)" or "(<float>,<float>,<float>)". Returns 0 on success,
// 1 when the text has not that shape, 2 when only the second of two commas
// is missing.
int Q3ParseVector(const char* szText, float* pfValues, int iCount);

// Copies a text into a buffer of iCapacity bytes, cut to fit, terminated.
void CopyText(char* szTarget, int iCapacity, const char* szSource);
// A float with 3 significant digits ("1.23").
void FormatFloat3(float f, char* szBuffer, size_t nSize);

// An argument read as a number: texts by their decimal value, numbers as
// they are. Null gives false quietly (the machine has reported it); vectors
// and objects fail with error 15.
bool ReadArgumentNumber(const qvscript::_sDataMember* pArgument, int* piValue);
bool ReadArgumentFloat(const qvscript::_sDataMember* pArgument, float* pfValue);
