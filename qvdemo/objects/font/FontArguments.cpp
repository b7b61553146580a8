// Argument conversions shared by the font and text objects.
#include "qvdemo/objects/font/FontArguments.h"

#include "qvcommon/QVCommon.h"
#include "qvdemo/script/Q3Type.h"
#include "qvdemo/script/ScriptText.h"
#include "qvdemo/script/Vm.h"

#include <cstdio>

bool FontArgInt(CScriptObject* pObject, int* piValue) {
  const qvscript::_sDataMember* pArgument = pObject->GetVM()->GetInstructionData();
  // A text argument is always taken as a number through Q3ParseDecimal and counts as read.
  // Anything else, including a missing argument, goes to ReadArgumentNumber.
  if (pArgument && pArgument->iType == Q3_ARG) {
    *piValue = Q3ParseDecimal(static_cast<const char*>(pArgument->pAddress));
    return true;
  }
  return ReadArgumentNumber(pArgument, piValue);
}

bool FontArgText(CScriptObject* pObject, std::string& strText) {
  const qvscript::_sDataMember* pArgument = pObject->GetVM()->GetInstructionData();
  if (!pArgument || !pArgument->pAddress) {
    // An error already pending is kept, so the first failure of a command is the one reported.
    if (!qvcommon::QVGetLastError()) qvcommon::QVSetLastError(qvcommon::QV_ERR_NULL_POINTER);
    return false;
  }
  if (pArgument->iType == Q3_ARG) {
    strText = static_cast<const char*>(pArgument->pAddress);
    return true;
  }
  // Numbers and bools become their text; vectors and objects have none here.
  char sz[32];
  const bool bVector = pArgument->iType == Q3_V2 || pArgument->iType == Q3_V3;
  // Vectors are refused before formatting. Other types fail when Q3FormatValue cannot write them
  // into the 32-byte buffer.
  if (bVector || !Q3FormatValue(pArgument->iType, pArgument->pAddress, kQ3ArgumentStyle, sz, sizeof(sz))) {
    qvcommon::QVSetLastError(qvcommon::QV_ERR_TYPE_MISMATCH);
    return false;
  }
  strText = sz;
  return true;
}
