// The event manager: records timed calls while a script runs and replays them,
// frame by frame, in layer order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qvcommon/Class.h"
#include "qvcommon/SimpleList.h"

namespace qvcommon {

enum eQVEventType : uint8_t {
  QV_EVENT_START = 1,  // called every frame from its time on
  QV_EVENT_STOP = 2,   // ends the start record with its id
  QV_EVENT_ONCE = 3,   // called in exactly one frame
};

struct _sEvent;

// The call an active element makes, copied from its record by Finalize so that
// a walk of the active list does not visit the records.
struct _sEventCall {
  CClass* object = nullptr;
  QVEventFunction function = nullptr;
  void* param = nullptr;
  uint8_t type = 0;
};

typedef CSimpleList<_sEvent*, _sEventCall> CEventList;

// One recorded change of the timeline; copied bytewise.
struct _sEvent {
  typedef CEventList::_sListElement Element;

  _sEvent() = default;
  _sEvent(uint8_t layer, uint8_t type, CClass* object, QVEventFunction function, uint32_t time, void* param)
      : layer(layer),
        type(type),
        object(object),
        function(function),
        time(time),
        param(param),
        position(nullptr),
        element(nullptr),
        target(nullptr) {}

  bool operator<(const _sEvent& other) const { return time < other.time; }
  uint32_t GetTime() const { return time; }

  uint16_t id;  // for a stop record: the id of the start record it ends
  uint8_t layer;
  uint8_t type;
  CClass* object;
  QVEventFunction function;
  uint32_t time;  // demo milliseconds
  void* param;    // handed to every call; not owned
  // Set by Finalize. Start and once: the element this record's element is
  // linked before. Stop: the element to unlink.
  Element* position;
  // Start and once: the element carrying this record while it is active.
  Element* element;
  // Stop: the record it ends, the start (or once) record last given its id
  // when the stop was recorded; ids repeat after 65536 records.
  _sEvent* target;
};

// The timeline: Event... calls record, Finalize sorts and places every record,
// then each frame Update applies what is due and CallFunctions calls every
// active function in ascending layer order, without allocating or searching.
class CEventManager {
 public:
  CEventManager();
  CEventManager(const CEventManager&) = delete;
  CEventManager& operator=(const CEventManager&) = delete;
  virtual ~CEventManager();

  // Each returns the new record's id, or -1 when it cannot be recorded.
  int EventStart(unsigned char layer, void* object, QVEventFunction function, unsigned long time, void* param);
  int EventOnce(unsigned char layer, void* object, QVEventFunction function, unsigned long time, void* param);
  // Returns the stop record's own fresh id, not the id it ends. The stop ends
  // the record that was last given this id.
  int EventStop(unsigned short id, unsigned long time);
  // Stops the record with this id and starts its function on another layer;
  // the new start's id, or -1.
  int EventLayerChange(unsigned short id, unsigned char layer, unsigned long time);

  // Records added since the last Finalize join the timeline here, and only here.
  int Finalize();
  int Update(int time);
  // 0, or 1 when SIGINT or SIGTERM arrived and the calls stopped before the
  // next one: a frame of many slow functions must not hold the end up.
  int CallFunctions();
  // Forgets all records and active functions; parameter blocks are not freed.
  void Reset();
  int GetTime() const { return m_iTime; }
  // The time of the last record of the timeline (0 when there is none), so
  // that a replay knows where the timeline ends.
  uint32_t GetLastEventTime() const { return m_vEvents.empty() ? 0 : m_vEvents.back()->time; }
  // The time of the next record Update has not applied yet; false when every
  // record has been applied. With HasActiveFunctions, a replay can skip the
  // stretches of time in which nothing happens.
  bool GetNextEventTime(uint32_t* pTime) const {
    if (m_uCursor >= m_vEvents.size()) return false;
    *pTime = m_vEvents[m_uCursor]->time;
    return true;
  }
  // Whether any function is active (called by CallFunctions).
  bool HasActiveFunctions() const { return m_lstActive.GetFirst() != m_lstActive.GetEnd(); }

  // Records of the timeline (sorted by Finalize) and those waiting for it.
  size_t GetEventCount() const { return m_vEvents.size(); }
  size_t GetPendingCount() const { return m_vPending.size(); }

 protected:
  // Gives the record the next id and keeps it until the next Finalize.
  int AddEvent(_sEvent* event);

 private:
  int Record(uint8_t type, unsigned char layer, void* object, QVEventFunction function, unsigned long time, void* param,
             int line);
  void Replay();
  void DeleteRecords();

  std::vector<_sEvent*> m_vEvents;
  size_t m_uCursor;
  CEventList m_lstActive;
  int m_iTime;
  std::vector<_sEvent*> m_vPending;
  // The last start or once record given each id, for the stops to come.
  std::vector<_sEvent*> m_vRecordById;

  // The active list's calls in order, taken again only after the list
  // changed, so that frames without changes call from contiguous memory.
  // Its capacity, reserved by Finalize, holds every start and once record.
  struct SCall {
    CClass* object;
    QVEventFunction function;
    void* param;
    _sEvent::Element* once;  // the element to unlink after the call, or null
  };
  std::vector<SCall> m_vCalls;
  bool m_bCallsStale = true;
};

}  // namespace qvcommon
