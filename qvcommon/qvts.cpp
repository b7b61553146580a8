// The event manager. Finalize replays the whole timeline once to find, for
// every record, the list element it will be linked before (or unlink) at run
// time; playback then only relinks elements placed in advance.
#include "qvcommon/qvts.h"

#include <algorithm>
#include <new>

#include "qvcommon/Interrupt.h"
#include "qvcommon/QVCommon.h"

namespace qvcommon {

namespace {

// Fixed error positions (see _QVSetErrorPos): no memory for a record.
constexpr int kPosNoStartRecord = 103;
constexpr int kPosNoStopRecord = 122;
constexpr int kPosNoOnceRecord = 146;

// Shared by every event manager of the process; never reset.
uint32_t g_uEventCounter = 0;

typedef _sEvent::Element Element;

// The replay of Finalize in O(n log n) instead of a walk of the active list per
// record. Outside once records of an earlier time, the active list is ordered
// by layer and a record joins the end of its layer, so the element a record is
// linked before is the first live element of the lowest higher layer that has
// one. Once records of earlier times stay in the replayed list (they leave it
// only at run time, after their frame) but are never chosen as a position.
class CReplay {
 public:
  explicit CReplay(CEventList& list) : m_list(list) {}

  void Place(_sEvent* event) {
    Element* position = FindPosition(event);
    Element* element = m_list.NewElement(event);
    element->object = event->object;
    element->function = event->function;
    element->param = event->param;
    element->type = event->type;
    m_list.LinkBefore(element, position);
    event->position = position;
    event->element = element;
    m_aLayers[event->layer].push_back(element);
    m_aNonEmpty[event->layer >> 6] |= 1ull << (event->layer & 63);
  }

  // False when the record the stop ends is not in the list at its time.
  bool Stop(_sEvent* stop) {
    _sEvent* target = stop->target;
    if (!target || !target->element || !target->element->linked) return false;
    stop->position = target->element;
    m_list.Unlink(target->element);
    return true;
  }

 private:
  struct SLayerQueue {
    std::vector<Element*> elements;
    size_t head = 0;
    void push_back(Element* e) { elements.push_back(e); }
  };

  static bool IsLive(const Element* e, uint32_t time) {
    return e->linked && (e->type != QV_EVENT_ONCE || e->data->time == time);
  }

  Element* FindPosition(const _sEvent* event) {
    for (int layer = NextLayer(event->layer + 1); layer >= 0; layer = NextLayer(layer + 1)) {
      SLayerQueue& queue = m_aLayers[layer];
      while (queue.head < queue.elements.size() && !IsLive(queue.elements[queue.head], event->time)) ++queue.head;
      if (queue.head < queue.elements.size()) return queue.elements[queue.head];
      m_aNonEmpty[layer >> 6] &= ~(1ull << (layer & 63));
    }
    return m_list.GetEnd();
  }

  // Lowest layer at or above from that may hold a live element, or -1.
  int NextLayer(int from) const {
    for (int word = from >> 6; word < 4; ++word) {
      uint64_t bits = m_aNonEmpty[word];
      if (word == from >> 6) bits &= ~0ull << (from & 63);
      if (bits) return word * 64 + __builtin_ctzll(bits);
    }
    return -1;
  }

  CEventList& m_list;
  SLayerQueue m_aLayers[256];
  uint64_t m_aNonEmpty[4] = {0, 0, 0, 0};
};

}  // namespace

CEventManager::CEventManager() : m_uCursor(0), m_iTime(0) {}

CEventManager::~CEventManager() { DeleteRecords(); }

void CEventManager::DeleteRecords() {
  for (_sEvent* e : m_vEvents) delete e;
  for (_sEvent* e : m_vPending) delete e;
  m_vEvents.clear();
  m_vPending.clear();
  m_uCursor = 0;
}

int CEventManager::AddEvent(_sEvent* event) {
  event->id = (uint16_t)++g_uEventCounter;
  m_vPending.push_back(event);
  if (event->type == QV_EVENT_START || event->type == QV_EVENT_ONCE) {
    if (m_vRecordById.empty()) m_vRecordById.assign(65536, nullptr);
    m_vRecordById[event->id] = event;
  }
  return event->id;
}

int CEventManager::Record(uint8_t type, unsigned char layer, void* object, QVEventFunction function, unsigned long time,
                          void* param, int line) {
  _sEvent* event =
      new (std::nothrow) _sEvent(layer, type, static_cast<CClass*>(object), function, (uint32_t)time, param);
  if (!event) {
    QVSetLastError(QV_ERR_OUT_OF_MEMORY);
    _QVSetErrorPos("qvts", line);
    return -1;
  }
  return AddEvent(event);
}

int CEventManager::EventStart(unsigned char layer, void* object, QVEventFunction function, unsigned long time,
                              void* param) {
  return Record(QV_EVENT_START, layer, object, function, time, param, kPosNoStartRecord);
}

int CEventManager::EventOnce(unsigned char layer, void* object, QVEventFunction function, unsigned long time,
                             void* param) {
  return Record(QV_EVENT_ONCE, layer, object, function, time, param, kPosNoOnceRecord);
}

int CEventManager::EventStop(unsigned short id, unsigned long time) {
  int fresh = Record(QV_EVENT_STOP, 0, nullptr, nullptr, time, nullptr, kPosNoStopRecord);
  if (fresh != -1) {
    _sEvent* stop = m_vPending.back();
    stop->id = id;
    stop->target = m_vRecordById.empty() ? nullptr : m_vRecordById[id];
  }
  return fresh;
}

int CEventManager::EventLayerChange(unsigned short id, unsigned char layer, unsigned long time) {
  // Only records that carry a function: a stop record shares the id it ends.
  const _sEvent* found = nullptr;
  for (const std::vector<_sEvent*>* records : {&m_vEvents, &m_vPending}) {
    for (const _sEvent* e : *records) {
      if (e->id == id && e->type != QV_EVENT_STOP) {
        found = e;
        break;
      }
    }
    if (found) break;
  }
  int result = -1;
  if (!found) {
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    QVSetAdditionalErrorInformation("CEventManager::EventLayerChange: value '%u' is invalid.", (unsigned)id);
  } else {
    CClass* object = found->object;
    QVEventFunction function = found->function;
    void* param = found->param;
    if (EventStop(id, time) != -1) result = EventStart(layer, object, function, time, param);
  }
  if (result == -1) {
    QVPrintLastError();
    QVSetLastError(QV_OK);
  }
  return result;
}

int CEventManager::Finalize() {
  m_vEvents.insert(m_vEvents.end(), m_vPending.begin(), m_vPending.end());
  m_vPending.clear();
  std::stable_sort(m_vEvents.begin(), m_vEvents.end(),
                   [](const _sEvent* a, const _sEvent* b) { return a->time < b->time; });
  m_lstActive.ClearStack();
  for (_sEvent* e : m_vEvents) e->position = e->element = nullptr;
  Replay();
  m_lstActive.UnlinkAll();
  m_uCursor = 0;
  m_vCalls.clear();
  m_vCalls.reserve(m_lstActive.GetAllocatedCount());
  m_bCallsStale = true;
  return 0;
}

void CEventManager::Replay() {
  CReplay replay(m_lstActive);
  size_t kept = 0;
  for (size_t i = 0; i < m_vEvents.size(); ++i) {
    _sEvent* event = m_vEvents[i];
    switch (event->type) {
      case QV_EVENT_START:
      case QV_EVENT_ONCE:
        replay.Place(event);
        break;
      case QV_EVENT_STOP:
        if (!replay.Stop(event)) {
          // Ends nothing that is active at its time: dropped.
          delete event;
          continue;
        }
        break;
      default:
        QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
        QVSetAdditionalErrorInformation("CEventManager::Finalize: value '%d' is invalid.", (int)event->type);
        break;
    }
    m_vEvents[kept++] = event;
  }
  m_vEvents.resize(kept);
}

int CEventManager::Update(int time) {
  m_iTime = time;
  Element* end = m_lstActive.GetEnd();
  while (m_uCursor < m_vEvents.size() && m_vEvents[m_uCursor]->time <= (uint32_t)time) {
    _sEvent* event = m_vEvents[m_uCursor++];
    m_bCallsStale = true;
    switch (event->type) {
      case QV_EVENT_START:
      case QV_EVENT_ONCE:
        // A position is always linked when its record comes due; the end
        // element stands in should that ever not hold.
        m_lstActive.LinkBefore(event->element, event->position->linked ? event->position : end);
        break;
      case QV_EVENT_STOP:
        m_lstActive.Unlink(event->position);
        break;
      default:
        break;
    }
  }
  return 0;
}

int CEventManager::CallFunctions() {
  if (m_bCallsStale) {
    // Within the capacity Finalize reserved: no allocation.
    m_vCalls.clear();
    Element* end = m_lstActive.GetEnd();
    for (Element* e = m_lstActive.GetFirst(); e != end; e = e->next)
      m_vCalls.push_back({e->object, e->function, e->param, e->type == QV_EVENT_ONCE ? e : nullptr});
    m_bCallsStale = false;
  }
  for (const SCall& call : m_vCalls) {
    if (QVInterruptSignal() != 0) return 1;
    if (call.object && call.function) (call.object->*call.function)(call.param);
    if (call.once) {
      m_lstActive.Unlink(call.once);
      m_bCallsStale = true;
    }
  }
  return 0;
}

void CEventManager::Reset() {
  m_lstActive.ClearStack();
  m_vCalls.clear();
  m_bCallsStale = true;
  DeleteRecords();
  if (!m_vRecordById.empty()) m_vRecordById.assign(65536, nullptr);
}

}  // namespace qvcommon
