// CInterpolateLinear: straight lines between keys (spherical for quaternions),
// with the slope of the current segment cached so that evaluation at steadily
// advancing times costs a comparison and a multiply-add.
#pragma once

#include <type_traits>

#include "qvcommon/Interpolate.h"

namespace qvcommon {

template <class T>
class CInterpolateLinear : public CInterpolate<T> {
  typedef CInterpolate<T> Base;

 public:
  T* Interpolate(T* out, int time) override {
    const int n = (int)this->m_vKeys.size();
    if (n == 0) return out;
    if (n == 1) {
      *out = this->Value(0);
      return out;
    }
    int s = this->m_iStart, e = this->m_iEnd;
    // While the cached segment still holds time, neither a search nor a new slope is needed. With
    // keys at 0, 10 and 20 and the segment 0–1, times 3, 7 and 10 stay in it; time 15 makes Search
    // move to 1–2 and the slope is computed again.
    if (!(this->Time(s) <= time && time <= this->Time(e))) {
      this->Search(time);
      ComputeSlope();
      s = this->m_iStart;
    }
    // Stored even without a search, so that the next Search picks its direction from the latest
    // time.
    this->m_iLastTime = time;
    Evaluate(out, s, time);
    return out;
  }

  void SetKeyValue(int index, const T& value) override {
    Base::SetKeyValue(index, value);
    SlopeAfterChangeOf(index);
  }

  void AddKey(const T& value, const int& time) override {
    Base::AddKey(value, time);
    // The second key makes the starting segment 0–1 usable; later keys do not change the cached
    // segment.
    if (this->m_vKeys.size() == 2) ComputeSlope();
  }

  void SetKey(int index, const T& value, const int& time) override {
    Base::SetKey(index, value, time);
    SlopeAfterChangeOf(index < 0 ? 0 : index);
  }

  CInterpolateLinear& operator=(const Base& other) override {
    Base::operator=(other);
    // The base copies the keys and the segment but not the slope fields, so the slope is computed
    // again for the copied segment.
    if (this->m_vKeys.size() >= 2) ComputeSlope();
    return *this;
  }

 private:
  static constexpr bool kQuaternion = std::is_same_v<T, D3DXQUATERNION>;
  static constexpr bool kInt = std::is_same_v<T, int>;
  // int keeps its slope in m_dSlope and quaternions slerp by the segment parameter, so each needs
  // just one slot in m_fSlope, which goes unused.
  static constexpr int kSlopes = kInt || kQuaternion ? 1 : CInterpolateTraits<T>::N;

  void SlopeAfterChangeOf(int index) {
    // Only the two keys of the cached segment affect the slope.
    if ((index == this->m_iStart || index == this->m_iEnd) && this->m_vKeys.size() >= 2) ComputeSlope();
  }

  void ComputeSlope() {
    const int s = this->m_iStart, e = this->m_iEnd;
    const double span = Base::Span(this->Time(s), this->Time(e));
    if constexpr (kInt) {
      // In double, so that value spans wider than an int do not overflow.
      m_dSlope = Base::Span(this->Value(s), this->Value(e)) / span;
    } else if constexpr (!kQuaternion) {
      typedef CInterpolateTraits<T> Tr;
      const float* a = Tr::Get(this->Value(s));
      const float* b = Tr::Get(this->Value(e));
      for (int c = 0; c < Tr::N; ++c) m_fSlope[c] = (float)((b[c] - a[c]) / span);
    }
  }

  void Evaluate(T* out, int s, int time) const {
    // int adds 0.5 and truncates toward zero: value 10, slope 0.25 and 3 time units give 10.75 +
    // 0.5 = 11.25, which becomes 11.
    if constexpr (kInt) {
      *out = Base::ToInt((double)this->Value(s) + m_dSlope * Base::Span(this->Time(s), time) + 0.5);
    } else if constexpr (kQuaternion) {
      // Quaternions are blended by slerp between the segment's keys, without a stored slope.
      D3DXQuaternionSlerp(out, &this->Value(s), &this->Value(this->m_iEnd), this->SegmentParameter(time));
    } else {
      typedef CInterpolateTraits<T> Tr;
      const float* a = Tr::Get(this->Value(s));
      float* o = Tr::Get(*out);
      const float dt = (float)Base::Span(this->Time(s), time);
      for (int c = 0; c < Tr::N; ++c) o[c] = a[c] + m_fSlope[c] * dt;
    }
  }

  float m_fSlope[kSlopes] = {};
  double m_dSlope = 0.0;
};

}  // namespace qvcommon
