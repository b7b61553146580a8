// "TexMan": the texture manager's loading calls and size limit for scripts;
// textures loaded here are attached to images by name ("texture <arg>").
#pragma once

#include "qvdemo/script/ScriptObject.h"

class CTexManScriptObject : public CScriptObject {
 public:
  explicit CTexManScriptObject(int iTypeId);

 private:
  void FuncLimit();
  void FuncLoad();
  void FuncLoadMipmap();
  void FuncLoadWithAlpha();
};
