// "Argument": a script object with only the base members "typenr", "id" and
// "layer".
#pragma once

#include "qvdemo/script/ScriptObject.h"

class CArgumentScriptObject : public CScriptObject {
 public:
  explicit CArgumentScriptObject(int iTypeId) : CScriptObject(iTypeId) {}
};
