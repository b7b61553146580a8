// Argument conversions shared by the font and text objects.
#include "qvdemo/objects/font/FontArguments.h"

#include "qvcommon/QVCommon.h"
#include "qvdemo/script/ScriptText.h"
#include "qvdemo/script/Vm.h"

#include <cstdio>

bool FontArgInt(CScriptObject* pObject, int* piValue) {
  const _sDataMember* pArgument = pObject->GetVM()->GetInstructionData();
  if (pArgument && pArgument->iType == Q3_ARG) {
    *piValue = Q3ParseDecimal(static_cast<const char*>(pArgument->pAddress));
    return true;
  }
  return ReadArgumentNumber(pArgument, piValue);
}

bool FontArgText(CScriptObject* pObject, std::string& strText) {
  const _sDataMember* pArgument = pObject->GetVM()->GetInstructionData();
  if (!pArgument || !pArgument->pAddress) {
    if (!qvcommon::QVGetLastError()) qvcommon::QVSetLastError(qvcommon::QV_ERR_NULL_POINTER);
    return false;
  }
  char sz[32];
  switch (pArgument->iType) {
    case Q3_ARG:
      strText = static_cast<const char*>(pArgument->pAddress);
      return true;
    case Q3_INT:
      std::snprintf(sz, sizeof(sz), "%d", *static_cast<const int*>(pArgument->pAddress));
      break;
    case Q3_FLT:
      std::snprintf(sz, sizeof(sz), "%g", static_cast<double>(*static_cast<const float*>(pArgument->pAddress)));
      break;
    case Q3_BYTE:
      std::snprintf(sz, sizeof(sz), "%u", *static_cast<const unsigned char*>(pArgument->pAddress));
      break;
    case Q3_BOOL:
      std::snprintf(sz, sizeof(sz), "%s", *static_cast<const unsigned char*>(pArgument->pAddress) ? "TRUE" : "FALSE");
      break;
    default:
      qvcommon::QVSetLastError(qvcommon::QV_ERR_TYPE_MISMATCH);
      return false;
  }
  strText = sz;
  return true;
}
