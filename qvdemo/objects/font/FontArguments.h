// Reading the "<arg>" arguments of the font and text objects: numbers as atoi
// reads a text, texts as they stand.
#pragma once

#include "qvdemo/script/ScriptObject.h"

#include <string>

// The parameter block of a scheduled "fill row": the row and a copy of the
// text, alive until the process ends.
struct SFillRowBlock {
  int m_iRow;
  std::string m_strText;
};

// The argument as an integer; false (the last error set) when it cannot be
// one.
bool FontArgInt(CScriptObject* pObject, int* piValue);
// The argument as a text: texts as they are, numbers written out; false (the
// last error set) for vectors, objects or a missing argument.
bool FontArgText(CScriptObject* pObject, std::string& strText);
