// scoped_ptr: the owning pointer the common library keeps its log files in;
// deletes its object when reset or destroyed, and cannot be copied.
#pragma once

namespace qvcommon {

template <class T>
class scoped_ptr {
 public:
  // constexpr, so that a static one is set before any constructor runs and
  // may be used by other static objects' constructors in any order.
  constexpr explicit scoped_ptr(T* p = nullptr) : m_pObject(p) {}
  ~scoped_ptr() { reset(); }
  scoped_ptr(const scoped_ptr&) = delete;
  scoped_ptr& operator=(const scoped_ptr&) = delete;

  void reset(T* p = nullptr) {
    T* old = m_pObject;
    m_pObject = p;
    delete old;
  }
  T* get() const { return m_pObject; }
  T* operator->() const { return m_pObject; }
  T& operator*() const { return *m_pObject; }
  explicit operator bool() const { return m_pObject != nullptr; }

 private:
  T* m_pObject;
};

}  // namespace qvcommon
