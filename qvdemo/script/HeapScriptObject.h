// The heap object ("heap", object 1 of every machine): holds the running
// program's constants as its data members and carries out the machine
// operations the compiler emits: storing a constant, jumps, calls, returns.
#pragma once

#include "qvdemo/script/ScriptObject.h"

#include <vector>

class CHeapScriptObject : public CScriptObject {
 public:
  explicit CHeapScriptObject(int iTypeId);

  void RegisterFunctions() override;

  // Forgets the constants so that numbering starts at 0 again.
  void ClearConstants() {
    ClearDataMembers();
    m_vPendingObjects.clear();
  }

  // Called when the machine appends an object to its table: constants
  // that name it and were stored before it existed now point at it.
  void ObjectCreated(CScriptObject* pObject);
  // The object number of the first constant still waiting, or -1.
  int FirstPendingObject() const { return m_vPendingObjects.empty() ? -1 : m_vPendingObjects.front().iObject; }

  // Handlers by number: 0 store a constant, 1 push, 2 jump, 3 "return",
  // 4 set the code base.
  void SaveData();
  void Push();
  void Jump();
  void Return();
  void SetCodeBase();

  // Pushes a return offset; fails (error 2) when the call stack is full.
  bool PushCall(int iOffset);

  // An object constant stored before its object was created: the
  // constants of a program run before its "object" declarations do.
  struct _sPendingObject {
    int iConstant;
    int iObject;
  };

  // What a nested program ("run") replaces and its caller needs back.
  struct _sState {
    std::vector<qvscript::_sDataMember> vConstants;
    int iCodeBase;
    std::vector<_sPendingObject> vPendingObjects;
  };
  _sState SaveState();
  void RestoreState(_sState state);

  int m_iCodeBase = 0;
  std::vector<int> m_vCallStack;
  std::vector<int> m_vLoopCounters;
  std::vector<int> m_vLoopLabels;

  // Calls nested deeper than this fail instead of exhausting memory.
  static constexpr size_t kMaxCallDepth = 1u << 16;

 private:
  std::vector<_sPendingObject> m_vPendingObjects;
};
