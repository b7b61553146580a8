// The event manager. Finalize replays the whole timeline once to find, for
// every record, the list element it will be linked before (or unlink) at run
// time; playback then only relinks elements placed in advance.
#include "qvcommon/qvts.h"

#include <algorithm>
#include <new>

#include "qvcommon/QVCommon.h"

namespace qvcommon {

namespace {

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
  explicit CReplay(CSimpleList<_sEvent*>& list)
      : m_list(list), m_aById(65536, nullptr), m_aCountById(65536, 0) {}

  void Place(_sEvent* event) {
    Element* position = FindPosition(event);
    Element* element = m_list.NewElement(event);
    m_list.LinkBefore(element, position);
    event->position = position;
    event->element = element;
    m_aLayers[event->layer].push_back(element);
    m_aNonEmpty[event->layer >> 6] |= 1ull << (event->layer & 63);
    if (++m_aCountById[event->id] == 1)
      m_aById[event->id] = element;
    else
      m_aById[event->id] = nullptr;
  }

  // False when no element in the list carries the id.
  bool Stop(_sEvent* stop) {
    Element* target = FindById(stop->id);
    if (!target) return false;
    stop->position = target;
    m_list.Unlink(target);
    uint32_t left = --m_aCountById[stop->id];
    m_aById[stop->id] = left == 0 || m_aById[stop->id] == target ? nullptr : m_aById[stop->id];
    return true;
  }

 private:
  struct SLayerQueue {
    std::vector<Element*> elements;
    size_t head = 0;
    void push_back(Element* e) { elements.push_back(e); }
  };

  static bool IsLive(const Element* e, uint32_t time) {
    return e->linked && (e->data->type != QV_EVENT_ONCE || e->data->time == time);
  }

  Element* FindPosition(const _sEvent* event) {
    for (int layer = NextLayer(event->layer + 1); layer >= 0; layer = NextLayer(layer + 1)) {
      SLayerQueue& queue = m_aLayers[layer];
      while (queue.head < queue.elements.size() && !IsLive(queue.elements[queue.head], event->time))
        ++queue.head;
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

  // The first element in list order whose record carries the id. Ids repeat
  // only after 65536 records; then the list is walked.
  Element* FindById(uint16_t id) {
    if (m_aCountById[id] == 0) return nullptr;
    if (m_aById[id]) return m_aById[id];
    for (Element* e = m_list.GetFirst(); e != m_list.GetEnd(); e = e->next) {
      if (e->data->id != id) continue;
      if (m_aCountById[id] == 1) m_aById[id] = e;
      return e;
    }
    return nullptr;
  }

  CSimpleList<_sEvent*>& m_list;
  SLayerQueue m_aLayers[256];
  uint64_t m_aNonEmpty[4] = {0, 0, 0, 0};
  std::vector<Element*> m_aById;
  std::vector<uint32_t> m_aCountById;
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
  return event->id;
}

int CEventManager::Record(uint8_t type, unsigned char layer, void* object, QVEventFunction function,
                          unsigned long time, void* param, int line) {
  _sEvent* event = new (std::nothrow)
      _sEvent(layer, type, static_cast<CClass*>(object), function, (uint32_t)time, param);
  if (!event) {
    QVSetLastError(QV_ERR_OUT_OF_MEMORY);
    _QVSetErrorPos("qvts", line);
    return -1;
  }
  event->position = event->element = nullptr;
  return AddEvent(event);
}

int CEventManager::EventStart(unsigned char layer, void* object, QVEventFunction function,
                              unsigned long time, void* param) {
  return Record(QV_EVENT_START, layer, object, function, time, param, 103);
}

int CEventManager::EventOnce(unsigned char layer, void* object, QVEventFunction function,
                             unsigned long time, void* param) {
  return Record(QV_EVENT_ONCE, layer, object, function, time, param, 146);
}

int CEventManager::EventStop(unsigned short id, unsigned long time) {
  int fresh = Record(QV_EVENT_STOP, 0, nullptr, nullptr, time, nullptr, 122);
  if (fresh != -1) m_vPending.back()->id = id;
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
    QVSetAdditionalErrorInformation("CEventManager::EventLayerChange: value '%u' is invalid.",
                                    (unsigned)id);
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
  Replay();
  m_lstActive.UnlinkAll();
  m_uCursor = 0;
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
        QVSetAdditionalErrorInformation("CEventManager::Finalize: value '%d' is invalid.",
                                        (int)event->type);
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
    switch (event->type) {
      case QV_EVENT_START:
      case QV_EVENT_ONCE:
        // A position is always linked when its record comes due; the end
        // element stands in should that ever not hold.
        m_lstActive.LinkBefore(event->element,
                               event->position->linked ? event->position : end);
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
  Element* end = m_lstActive.GetEnd();
  for (Element* e = m_lstActive.GetFirst(); e != end;) {
    const _sEvent call = *e->data;
    if (call.object && call.function) (call.object->*call.function)(call.param);
    if (call.type == QV_EVENT_ONCE) m_lstActive.Unlink(e->data->element);
    e = e->next;
  }
  return 0;
}

void CEventManager::Reset() {
  m_lstActive.ClearStack();
  DeleteRecords();
}

}  // namespace qvcommon
