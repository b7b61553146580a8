// How the interpolators reach the float components of the value types they
// animate (floats, D3DX vectors, quaternions and matrices); int is handled
// apart by each interpolator.
#pragma once

#include "platform/d3dxmath/d3dx9math.h"

namespace qvcommon {

template <class T>
struct CInterpolateTraits;

// int has one component but is computed apart (in double, rounded).
template <>
struct CInterpolateTraits<int> {
  static constexpr int N = 1;
};

template <>
struct CInterpolateTraits<float> {
  static constexpr int N = 1;
  static float* Get(float& v) { return &v; }
  static const float* Get(const float& v) { return &v; }
};

template <>
struct CInterpolateTraits<D3DXVECTOR2> {
  static constexpr int N = 2;
  static float* Get(D3DXVECTOR2& v) { return &v.x; }
  static const float* Get(const D3DXVECTOR2& v) { return &v.x; }
};

template <>
struct CInterpolateTraits<D3DXVECTOR3> {
  static constexpr int N = 3;
  static float* Get(D3DXVECTOR3& v) { return &v.x; }
  static const float* Get(const D3DXVECTOR3& v) { return &v.x; }
};

template <>
struct CInterpolateTraits<D3DXVECTOR4> {
  static constexpr int N = 4;
  static float* Get(D3DXVECTOR4& v) { return &v.x; }
  static const float* Get(const D3DXVECTOR4& v) { return &v.x; }
};

template <>
struct CInterpolateTraits<D3DXQUATERNION> {
  static constexpr int N = 4;
  static float* Get(D3DXQUATERNION& v) { return &v.x; }
  static const float* Get(const D3DXQUATERNION& v) { return &v.x; }
};

template <>
struct CInterpolateTraits<D3DXMATRIX> {
  static constexpr int N = 16;
  static float* Get(D3DXMATRIX& v) { return &v._11; }
  static const float* Get(const D3DXMATRIX& v) { return &v._11; }
};

// out = sum of weights[k] * values[k], component by component.
template <class T, int K>
inline void QVWeightedSum(T* out, const float (&weights)[K], const T* const (&values)[K]) {
  typedef CInterpolateTraits<T> Tr;
  float* o = Tr::Get(*out);
  for (int c = 0; c < Tr::N; ++c) {
    float sum = 0.0f;
    for (int k = 0; k < K; ++k) sum += weights[k] * Tr::Get(*values[k])[c];
    o[c] = sum;
  }
}

}  // namespace qvcommon
