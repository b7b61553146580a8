// CSimpleList: a doubly linked list that never frees an element when it is
// unlinked, so that elements placed in advance can be linked and unlinked
// during playback without allocating.
#pragma once

#include <cstddef>
#include <deque>

namespace qvcommon {

struct SNoPayload {};

// Payload: what an element carries beside its data for the list's walker to
// read without following the data pointer (placed first in the element).
template <class T, class Payload = SNoPayload>
class CSimpleList {
 public:
  struct _sListElement : public Payload {
    // Makes a second unlink of the same element harmless. First, so that it
    // can sit in the payload's tail padding.
    bool linked = false;
    // Unlinking keeps next, so a walk can go on from an element just unlinked.
    _sListElement* next = nullptr;
    T data{};
    _sListElement* prev = nullptr;
  };

  CSimpleList() : m_pFirst(&m_end) {}
  CSimpleList(const CSimpleList&) = delete;
  CSimpleList& operator=(const CSimpleList&) = delete;

  _sListElement* GetFirst() const { return m_pFirst; }
  _sListElement* GetEnd() { return &m_end; }
  const _sListElement* GetEnd() const { return &m_end; }
  bool IsEmpty() const { return m_pFirst == &m_end; }

  // A new, unlinked element carrying data; it lives until ClearStack.
  _sListElement* NewElement(const T& data) {
    _sListElement& element = m_stack.emplace_back();
    element.data = data;
    return &element;
  }

  void LinkBefore(_sListElement* element, _sListElement* position) {
    element->prev = position->prev;
    element->next = position;
    if (position->prev)
      position->prev->next = element;
    else
      m_pFirst = element;
    position->prev = element;
    element->linked = true;
  }

  void Unlink(_sListElement* element) {
    if (!element->linked) return;
    if (element->prev)
      element->prev->next = element->next;
    else
      m_pFirst = element->next;
    element->next->prev = element->prev;
    element->linked = false;
  }

  // Empties the list; the elements stay allocated.
  void UnlinkAll() {
    for (_sListElement* e = m_pFirst; e != &m_end; e = e->next) e->linked = false;
    m_pFirst = &m_end;
    m_end.prev = nullptr;
  }

  // Frees every element; the list is empty afterwards.
  void ClearStack() {
    m_stack.clear();
    m_pFirst = &m_end;
    m_end.prev = nullptr;
  }

  size_t GetAllocatedCount() const { return m_stack.size(); }

 private:
  _sListElement* m_pFirst;
  _sListElement m_end;  // always last, carries no data
  std::deque<_sListElement> m_stack;
};

}  // namespace qvcommon
