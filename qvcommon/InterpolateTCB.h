// CInterpolateTCB: Hermite segments whose tangents follow from each key's
// tension, continuity and bias, with easing at the segment ends. Tangents are
// computed as keys are added, never while evaluating.
#pragma once

#include "qvcommon/Interpolate.h"

namespace qvcommon {

template <class T>
class CInterpolateTCB : public CInterpolate<T> {
  typedef typename CInterpolate<T>::CKey CKey;
  typedef CInterpolateTraits<T> Tr;

 public:
  class CTCBKey : public CKey {
   public:
    CTCBKey(const T& value, float tension, float continuity, float bias, float easeFrom, float easeTo, int time)
        : CKey(value, time),
          m_fTension(tension),
          m_fContinuity(continuity),
          m_fBias(bias),
          m_fEaseFrom(easeFrom),
          m_fEaseTo(easeTo) {
      for (int c = 0; c < Tr::N; ++c) Tr::Get(m_In)[c] = Tr::Get(m_Out)[c] = 0.0f;
    }
    CKey* Clone() const override { return new CTCBKey(*this); }
    T m_In;   // incoming tangent
    T m_Out;  // outgoing tangent
    float m_fTension, m_fContinuity, m_fBias;
    float m_fEaseFrom;  // ease at the start of the segment that leaves this key
    float m_fEaseTo;    // ease at the end of the segment that arrives at this key
  };

  void AddKey(const T& value, float tension, float continuity, float bias, float easeFrom, float easeTo, int time) {
    this->m_vKeys.push_back(new CTCBKey(value, tension, continuity, bias, easeFrom, easeTo, time));
    ComputeTangents();
  }
  void AddKey(const T& value, const int& time) override { AddKey(value, 0, 0, 0, 0, 0, time); }

  T* Interpolate(T* out, int time) override {
    const int n = (int)this->m_vKeys.size();
    if (n == 0) return out;
    if (n == 1) {
      *out = this->Value(0);
      return out;
    }
    this->Search(time);
    const CTCBKey* a = Key(this->m_iStart);
    const CTCBKey* b = Key(this->m_iEnd);
    const float u = Ease(this->SegmentParameter(time), a->m_fEaseFrom, b->m_fEaseTo);
    const float u2 = u * u, u3 = u2 * u;
    const float weights[4] = {2 * u3 - 3 * u2 + 1, 3 * u2 - 2 * u3, u3 - 2 * u2 + u, u3 - u2};
    const T* const values[4] = {&a->m_Value, &b->m_Value, &a->m_Out, &b->m_In};
    QVWeightedSum(out, weights, values);
    return out;
  }

  // The eased segment parameter; no easing when a + b is 0.
  static float Ease(float u, float a, float b) {
    float sum = a + b;
    if (sum == 0.0f) return u;
    if (sum > 1.0f) {
      a /= sum;
      b /= sum;
    }
    float k = 1.0f / (2.0f - a - b);
    if (u < a && a > 0.0f) return k * u * u / a;
    if (u <= 1.0f - b || b <= 0.0f) return k * (2.0f * u - a);
    return 1.0f - k * (1.0f - u) * (1.0f - u) / b;
  }

 private:
  CTCBKey* Key(int index) const { return static_cast<CTCBKey*>(this->m_vKeys[index]); }

  // out = x * (v1 - v0) + y * (v2 - v3), component by component.
  static void Tangent(T& out, float x, const T& v1, const T& v0, float y, const T& v2, const T& v3) {
    for (int c = 0; c < Tr::N; ++c)
      Tr::Get(out)[c] = x * (Tr::Get(v1)[c] - Tr::Get(v0)[c]) + y * (Tr::Get(v2)[c] - Tr::Get(v3)[c]);
  }

  void ComputeTangents() {
    const int n = (int)this->m_vKeys.size();
    if (n < 2) return;
    auto v = [&](int i) -> const T& { return this->Value(i); };
    auto t = [&](int i) { return (float)this->Time(i); };
    if (n == 2) {
      Tangent(Key(0)->m_Out, 1 - Key(0)->m_fTension, v(1), v(0), 0, v(0), v(0));
      Tangent(Key(1)->m_In, 1 - Key(1)->m_fTension, v(1), v(0), 0, v(0), v(0));
      return;
    }
    if (n == 3) {
      float w = (t(1) - t(0)) / (2 * (t(2) - t(0)));
      float te = 1 - Key(0)->m_fTension;
      Tangent(Key(0)->m_Out, 1.5f * te, v(1), v(0), -w * te, v(2), v(0));
    }
    CTCBKey* k = Key(n - 2);
    float te = 1 - k->m_fTension, co = k->m_fContinuity, bi = k->m_fBias;
    float k1 = 0.5f * te * (1 + bi) * (1 - co);
    float k2 = 0.5f * te * (1 - bi) * (1 + co);
    float k3 = 0.5f * te * (1 + bi) * (1 + co);
    Tangent(k->m_In, k1, v(n - 2), v(n - 3), k2, v(n - 1), v(n - 2));
    Tangent(k->m_Out, k3, v(n - 2), v(n - 3), k2, v(n - 1), v(n - 2));
    float w = (t(n - 1) - t(n - 2)) / (2 * (t(n - 1) - t(n - 3)));
    float tl = 1 - Key(n - 1)->m_fTension;
    Tangent(Key(n - 1)->m_In, 1.5f * tl, v(n - 1), v(n - 2), -w * tl, v(n - 1), v(n - 3));
  }
};

}  // namespace qvcommon
