// CInterpolate: the keys of an animated value and the cached segment that the
// interpolators evaluate them from; the base of the four interpolator kinds.
#pragma once

#include <climits>
#include <cmath>
#include <vector>

#include "qvcommon/InterpolateTraits.h"

namespace qvcommon {

// Keys must be added in ascending time order with distinct times. Evaluation
// is a mutating operation (it moves the cached segment): one thread at a time.
template <class T>
class CInterpolate {
 public:
  class CKey {
   public:
    CKey(const T& value, int time) : m_iTime(time), m_Value(value) {}
    virtual ~CKey() = default;
    virtual CKey* Clone() const { return new CKey(*this); }
    int m_iTime;
    T m_Value;
  };

  CInterpolate() = default;
  CInterpolate(const CInterpolate& other) { CopyFrom(other); }
  virtual ~CInterpolate() { Clear(); }

  // Writes the value at time into *out and returns out. Times before the first
  // key use the first segment, after the last key the last one.
  virtual T* Interpolate(T* out, int time) = 0;
  virtual void SetKeyValue(int index, const T& value) { m_vKeys[index]->m_Value = value; }
  virtual void SetKeyTime(int index, const int& time) { m_vKeys[index]->m_iTime = time; }
  virtual void AddKey(const T& value, const int& time) { m_vKeys.push_back(new CKey(value, time)); }
  // Changes key max(index, 0).
  virtual void SetKey(int index, const T& value, const int& time) {
    CKey* key = m_vKeys[index < 0 ? 0 : index];
    key->m_Value = value;
    key->m_iTime = time;
  }
  // Copies the cached segment and deep copies of the keys.
  virtual CInterpolate& operator=(const CInterpolate& other) {
    if (this != &other) {
      Clear();
      CopyFrom(other);
    }
    return *this;
  }

  int GetKeyCount() const { return (int)m_vKeys.size(); }
  const CKey* GetKey(int index) const { return m_vKeys[index]; }

 protected:
  int Time(int index) const { return m_vKeys[index]->m_iTime; }
  const T& Value(int index) const { return m_vKeys[index]->m_Value; }

  // Moves the cached segment to the one that holds time (the first or last
  // segment outside the keys). Needs at least two keys.
  void Search(int time) {
    const int n = (int)m_vKeys.size();
    const int start = m_iStart, end = m_iEnd;
    if (time > m_iLastTime) {
      m_iStart = n - 2;
      m_iEnd = n - 1;
      for (int j = end; j < n; ++j) {
        if (time < Time(j)) {
          m_iStart = j - 1;
          m_iEnd = j;
          break;
        }
      }
    } else {
      m_iStart = 0;
      m_iEnd = 1;
      for (int i = start; i >= 0; --i) {
        if (time >= Time(i)) {
          m_iStart = i;
          m_iEnd = i + 1;
          break;
        }
      }
    }
    m_iLastTime = time;
  }

  // The segment's parameter, 0 at its start key and 1 at its end key.
  float SegmentParameter(int time) const {
    return (float)Span(Time(m_iStart), time) / (float)Span(Time(m_iStart), Time(m_iEnd));
  }

  // Differences of times and of int values are taken in double: a span from a
  // far-past to a far-future key, or from a large negative to a large
  // positive value, does not fit an int. Where the int difference fits, the
  // double is the same number.
  static double Span(int from, int to) { return (double)to - (double)from; }

  // An int from a double that is already rounded as the caller wants
  // (truncated toward zero); values outside the int range give its nearest
  // end, and a NaN (keys at one time) gives 0.
  static int ToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return INT_MAX;
    if (value <= -2147483649.0) return INT_MIN;
    return (int)value;
  }

  int m_iStart = 0;
  int m_iEnd = 1;
  int m_iLastTime = 0;
  std::vector<CKey*> m_vKeys;  // owned

 private:
  void Clear() {
    for (CKey* key : m_vKeys) delete key;
    m_vKeys.clear();
  }

  void CopyFrom(const CInterpolate& other) {
    m_iStart = other.m_iStart;
    m_iEnd = other.m_iEnd;
    m_iLastTime = other.m_iLastTime;
    m_vKeys.reserve(other.m_vKeys.size());
    for (const CKey* key : other.m_vKeys) m_vKeys.push_back(key->Clone());
  }
};

}  // namespace qvcommon
