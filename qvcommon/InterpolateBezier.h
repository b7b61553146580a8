// CInterpolateBezier: cubic Bezier segments between keys with explicit,
// absolute control points.
#pragma once

#include "qvcommon/Interpolate.h"

namespace qvcommon {

template <class T>
class CInterpolateBezier : public CInterpolate<T> {
  typedef typename CInterpolate<T>::CKey CKey;

 public:
  class CBezierKey : public CKey {
   public:
    CBezierKey(const T& value, const T& in, const T& out, int time) : CKey(value, time), m_In(in), m_Out(out) {}
    CKey* Clone() const override { return new CBezierKey(*this); }
    T m_In;   // control point before the key
    T m_Out;  // control point after the key
  };

  void AddKey(const T& value, const T& in, const T& out, int time) {
    this->m_vKeys.push_back(new CBezierKey(value, in, out, time));
  }
  // A key without control points gets the key's own value for both.
  void AddKey(const T& value, const int& time) override { AddKey(value, value, value, time); }

  T* Interpolate(T* out, int time) override {
    const int n = (int)this->m_vKeys.size();
    if (n == 0) return out;
    if (n == 1) {
      *out = this->Value(0);
      return out;
    }
    this->Search(time);
    const auto* a = static_cast<const CBezierKey*>(this->m_vKeys[this->m_iStart]);
    const auto* b = static_cast<const CBezierKey*>(this->m_vKeys[this->m_iEnd]);
    const float u = this->SegmentParameter(time), v = 1.0f - u;
    const float weights[4] = {v * v * v, 3 * u * v * v, 3 * u * u * v, u * u * u};
    const T* const values[4] = {&a->m_Value, &a->m_Out, &b->m_In, &b->m_Value};
    QVWeightedSum(out, weights, values);
    return out;
  }
};

}  // namespace qvcommon
