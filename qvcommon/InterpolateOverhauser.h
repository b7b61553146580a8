// CInterpolateOverhauser: blended parabolas through each key and its
// neighbours, a smooth curve through every key without extra parameters.
#pragma once

#include <cmath>
#include <type_traits>

#include "qvcommon/Interpolate.h"

namespace qvcommon {

template <class T>
class CInterpolateOverhauser : public CInterpolate<T> {
  typedef CInterpolate<T> Base;

 public:
  // Fewer than three keys give the last key's value.
  T* Interpolate(T* out, int time) override {
    const int n = (int)this->m_vKeys.size();
    if (n == 0) return out;
    if (n < 3) {
      *out = this->Value(n - 1);
      return out;
    }
    this->Search(time);
    const int s = this->m_iStart, e = this->m_iEnd;
    if constexpr (std::is_same_v<T, int>) {
      if (s == 0) {
        *out = Parabola(0, time);
      } else if (e == n - 1) {
        *out = Parabola(s - 1, time);
      } else {
        int left = Parabola(s - 1, time), right = Parabola(s, time);
        // Integer division truncates toward zero, as std::trunc does.
        *out =
            Base::ToInt(std::trunc((Base::Span(time, this->Time(e)) * left + Base::Span(this->Time(s), time) * right) /
                                   Base::Span(this->Time(s), this->Time(e))));
      }
    } else {
      typedef CInterpolateTraits<T> Tr;
      float* o = Tr::Get(*out);
      for (int c = 0; c < Tr::N; ++c) {
        if (s == 0) {
          o[c] = Parabola(0, time, c);
        } else if (e == n - 1) {
          o[c] = Parabola(s - 1, time, c);
        } else {
          float left = Parabola(s - 1, time, c), right = Parabola(s, time, c);
          o[c] = ((float)Base::Span(time, this->Time(e)) * left + (float)Base::Span(this->Time(s), time) * right) /
                 (float)Base::Span(this->Time(s), this->Time(e));
        }
      }
    }
    return out;
  }

 private:
  // The parabola through keys i, i+1, i+2 at time, in Newton form.
  static double Newton(double v0, double v1, double v2, double t0, double t1, double t2, double t) {
    double d1 = (v1 - v0) / (t1 - t0);
    double d2 = ((v2 - v0) / (t2 - t0) - d1) / (t2 - t1);
    return v0 + (t - t0) * (d1 + (t - t1) * d2);
  }

  float Parabola(int i, int time, int c) const {
    typedef CInterpolateTraits<T> Tr;
    return (float)Newton(Tr::Get(this->Value(i))[c], Tr::Get(this->Value(i + 1))[c], Tr::Get(this->Value(i + 2))[c],
                         this->Time(i), this->Time(i + 1), this->Time(i + 2), time);
  }

  int Parabola(int i, int time) const {
    return Base::ToInt(Newton(this->Value(i), this->Value(i + 1), this->Value(i + 2), this->Time(i), this->Time(i + 1),
                              this->Time(i + 2), time) +
                       0.5);
  }
};

}  // namespace qvcommon
