// The virtual machine: runs a compiled Q3 program once, word by word,
// calling the handlers of script objects, which act at once or record timed
// work on the event manager according to the machine's time offset.
#pragma once

#include "qvcommon/qvts.h"
#include "qvdemo/script/ScriptObject.h"

#include <functional>
#include <vector>

namespace qvscript {

// One program word: an object number and a second number whose meaning
// depends on where the word stands.
struct _sWord {
  unsigned short s1;
  unsigned short s2;
};

}  // namespace qvscript

// Progress and error callback shared by the machine and the compiler:
// (word address or null, instruction pointer or source line, error code).
// A non-zero result stops the run.
using Q3Callback = std::function<int(const void* pWord, int iPosition, int iErrorCode)>;

class CVM {
 public:
  CVM(qvcommon::CEventManager* pEventManager, Q3Callback callback);
  virtual ~CVM();

  CVM(const CVM&) = delete;
  CVM& operator=(const CVM&) = delete;

  // Takes a copy of a program; 1 when the machine is not usable or the
  // program is unsound (see CProgramCheck), which leaves the machine as it was.
  int Load(const void* pBytes, int iLength);
  // Runs the loaded program to its end; 0, or 1 when it stopped on an error.
  int Run();
  // The next word, or null at the end of the program or on a bad position.
  const qvscript::_sWord* Next();
  // The data member named by the next word: how handlers read arguments.
  const qvscript::_sDataMember* GetInstructionData();
  // The program address of the word at the instruction pointer, or null
  // when the pointer stands on no whole word.
  const unsigned char* GetCurrentWordAddress() const;

  bool IsUsable() const { return m_bUsable; }
  qvcommon::CEventManager* GetEventManager() const { return m_pEventManager; }
  int GetTimeOffset() const { return m_iTimeOffset; }
  // The object with this number, or null.
  CScriptObject* GetObject(int iNumber) const;
  int GetObjectCount() const { return static_cast<int>(m_vObjects.size()); }
  const qvscript::_sWord& GetCurrentWord() const { return m_Word; }

  // Stops a run after this many words (0: no limit). The player runs
  // without one; tools that take programs from outside set one.
  void SetWordLimit(long long llWords) { m_llWordLimit = llWords; }
  // Asked before a run's first word and then every few thousand words: a
  // reason to stop the run now, or null. The player stops a run that the
  // author ends or replaces, or that runs too long, without a thread.
  using StopCheck = std::function<const char*()>;
  void SetStopCheck(StopCheck fnCheck) { m_fnStopCheck = std::move(fnCheck); }

  // The built-ins read and write these directly.
  qvcommon::CEventManager* m_pEventManager;
  std::vector<CScriptObject*> m_vObjects;
  int m_iTimeOffset = -1;
  int m_iIP = -4;
  std::vector<unsigned char> m_vProgram;
  int m_iProgramSize = 0;
  qvscript::_sWord m_Word{0xFF, 0xFF};
  bool m_bUsable = true;
  bool m_bLoaded = false;
  Q3Callback m_Callback;
  // Words handed out by Next over the machine's life (calls and arguments).
  long long m_llWordsRead = 0;
  // Words executed by the current run, across nested runs.
  long long m_llWords = 0;
  long long m_llWordLimit = 0;
  // Depth of runs started by handlers ("run") inside a run.
  int m_iRunDepth = 0;
  StopCheck m_fnStopCheck;
  int m_nUntilStopCheck = 0;  // words before the next check

 private:
  bool RefuseUnsound(const unsigned char* pProgram, int iLength) const;
  void SetIllegalPosition();
  int Callback();
  // The end of a run: 1 when an object constant is still waiting for its object.
  int FinishRun();
  // The words of a run end here: a signal, the word limit, the stop check.
  // 0, or 1 after reporting why the run stops.
  int CheckStop();
};
