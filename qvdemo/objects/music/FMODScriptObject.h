// "tune": loads a music file (a tracker module or a stream) into memory,
// hands it to the music library, plays, stops and seeks it, and makes it the
// music channel the demo clock follows.
#pragma once

#include "platform/bass/bass.h"
#include "qvcommon/MemBlock.h"
#include "qvdemo/script/ScriptObject.h"

class CFMODScriptObject : public CScriptObject {
 public:
  explicit CFMODScriptObject(int iTypeId);
  ~CFMODScriptObject() override;

  void RegisterFunctions() override;
  void RegisterDataMembers() override;

  // Script functions, in registration order.
  void FuncPlay();
  void FuncLoad();
  void FuncContinueAt();
  void FuncStop();

  // 0 on success, 1 on failure (the last error says why).
  int Load();
  // Plays the stream, else the module, else loads "name" first; the event
  // manager calls it for a scheduled "play".
  int Play(void* pParam);

  char m_szName[64];
  HMUSIC m_hMusic = 0;
  HSTREAM m_hStream = 0;
  // The file's bytes, which the library plays from, one block per kind so
  // that loading a module does not free the bytes a stream still reads.
  qvcommon::CMemBlock m_MusicBlock;
  qvcommon::CMemBlock m_StreamBlock;

 private:
  // Loads the file named "name" into the block; false after printing and
  // clearing the error of a file that cannot be read.
  bool LoadFileInto(qvcommon::CMemBlock& block);
  void Seek(int iMs);
};
