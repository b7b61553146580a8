// Small helpers for script-object handlers: the time a call acts at, and
// the scheduling of timed work on the object's timeline.
#pragma once

#include <cstdint>

#include "qvcommon/qvts.h"
#include "qvdemo/script/ScriptObject.h"
#include "qvdemo/script/Vm.h"

// A member function of a script object as the event manager calls it.
template <class F>
qvcommon::QVEventFunction QVAsEvent(F pfn) {
  return static_cast<qvcommon::QVEventFunction>(pfn);
}

// The time offset of the running call: negative when the handler acts at once.
inline int QVCallTime(const CScriptObject* pObject) {
  return pObject->GetVM() ? pObject->GetVM()->GetTimeOffset() : -1;
}
inline bool QVActsNow(const CScriptObject* pObject) { return QVCallTime(pObject) < 0; }
// The time a render event or timed change starts at: the offset, or 0 (at once).
inline int QVStartTime(const CScriptObject* pObject) {
  const int t = QVCallTime(pObject);
  return t < 0 ? 0 : t;
}

inline qvcommon::CEventManager* QVEvents(const CScriptObject* pObject) {
  return pObject->GetVM() ? pObject->GetVM()->GetEventManager() : nullptr;
}

// fn(param) once on a layer of its own (a change that must come before
// anything of the frame draws goes on layer 0), at the call's time offset (or
// at 0 when the call acts at once).
inline int QVScheduleOnceOnLayer(CScriptObject* pObject, unsigned char layer, qvcommon::QVEventFunction fn,
                                 void* param) {
  qvcommon::CEventManager* events = QVEvents(pObject);
  if (!events) return -1;
  return events->EventOnce(layer, static_cast<qvcommon::CClass*>(pObject), fn,
                           static_cast<unsigned long>(QVStartTime(pObject)), param);
}

// fn(param) once on the object's layer, at the call's time offset (or at 0).
inline int QVScheduleOnce(CScriptObject* pObject, qvcommon::QVEventFunction fn, void* param) {
  return QVScheduleOnceOnLayer(pObject, pObject->m_ucLayer, fn, param);
}

// pObject->*pfn(param) now when the call acts at once, else once at its time.
template <class T>
void QVActOrSchedule(T* pObject, int (T::*pfn)(void*), void* param) {
  if (QVActsNow(pObject))
    (pObject->*pfn)(param);
  else
    QVScheduleOnce(pObject, QVAsEvent(pfn), param);
}

// An int carried in a scheduled call's parameter, and back.
inline void* QVIntParam(int value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }
inline int QVParamInt(void* param) { return static_cast<int>(reinterpret_cast<intptr_t>(param)); }

// fn(param) every frame from the call's start time on; the event's handle.
inline int QVStartEvent(CScriptObject* pObject, qvcommon::QVEventFunction fn, void* param) {
  qvcommon::CEventManager* events = QVEvents(pObject);
  if (!events) return -1;
  return events->EventStart(pObject->m_ucLayer, static_cast<qvcommon::CClass*>(pObject), fn,
                            static_cast<unsigned long>(QVStartTime(pObject)), param);
}

// Ends a render event at the call's start time.
inline void QVStopEvent(CScriptObject* pObject, int handle) {
  if (qvcommon::CEventManager* events = QVEvents(pObject))
    events->EventStop(static_cast<unsigned short>(handle), static_cast<unsigned long>(QVStartTime(pObject)));
}

// A timed change "for <int> ms": fn(param) every frame from the start time
// for duration milliseconds.
inline void QVTimedApply(CScriptObject* pObject, qvcommon::QVEventFunction fn, int duration, void* param) {
  qvcommon::CEventManager* events = QVEvents(pObject);
  if (!events) return;
  const unsigned long t0 = static_cast<unsigned long>(QVStartTime(pObject));
  const int handle = events->EventStart(pObject->m_ucLayer, static_cast<qvcommon::CClass*>(pObject), fn, t0, param);
  if (handle >= 0)
    events->EventStop(static_cast<unsigned short>(handle),
                      t0 + static_cast<unsigned long>(duration > 0 ? duration : 0));
}

// An argument's text ("<arg>" given as a word or a name), or null.
inline const char* QVArgText(const qvscript::_sDataMember* pArg) {
  return pArg && pArg->iType == Q3_ARG ? static_cast<const char*>(pArg->pAddress) : nullptr;
}
// An argument that names a script object ("<obj>", or "<arg>" given an object), or null.
inline CScriptObject* QVArgObject(const qvscript::_sDataMember* pArg) {
  return pArg && pArg->iType == Q3_OBJ ? static_cast<CScriptObject*>(pArg->pAddress) : nullptr;
}
