// Geometry helpers: frustum planes, box transforms, quaternion helpers and
// the ray-triangle test.
#include "qvengine/core/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qvengine {

namespace {

// Shared tolerance: same uses it as its window, Slerp to spot nearly equal or opposite
// quaternions, AxisToQuat for a zero axis and GetEulerAngelsFromMatrix for the straight-up case.
constexpr float kEpsilon = 0.000001f;

// Column j of the matrix as (a, b, c, d).
D3DXVECTOR4 Column(const D3DXMATRIX& m, int j) { return D3DXVECTOR4(m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]); }

// The struct holds d first, so the braces put v.w into d and v.x, v.y, v.z into a, b, c. Dividing
// all four by the normal's length keeps the same plane and makes Distance a true distance, which
// the sphere test compares with a radius; (0, 0, 2, 4) becomes a = b = 0, c = 1, d = 2.
_sPlane Plane(const D3DXVECTOR4& v) {
  _sPlane plane{v.w, v.x, v.y, v.z};
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A degenerate transform gives a plane without a normal; it stays as it is
  // rather than turning into infinities.
  if (length > 0) {
    plane.a /= length;
    plane.b /= length;
    plane.c /= length;
    plane.d /= length;
  }
  return plane;
}

// Positive on the side the normal points to, which for the frustum planes is the inside.
float Distance(const _sPlane& p, float x, float y, float z) { return p.a * x + p.b * y + p.c * z + p.d; }

// One channel: the integer part of value x 255, low 8 bits. Products past the
// range of an int are held at its ends first, where the conversion would
// otherwise be undefined.
DWORD Channel(float value) {
  // Example: 0.5 gives 127.5, cut to 127 = 0x7F; 1.5 gives 382.5, cut to 382, and 382 & 0xFF =
  // 0x7E.
  const double scaled = std::clamp((double)value * 255.0, -2147483648.0, 2147483647.0);
  return (DWORD)(int64_t)scaled & 0xFF;
}

}  // namespace

// With row vectors clip = p x M, so clip x, y, z, w are p dotted with columns 1 to 4. A point is
// inside when -w <= x <= w, -w <= y <= w and 0 <= z <= w; each plane is one of these rearranged,
// e.g. w + x >= 0 gives column 4 + column 1 for the left plane and z >= 0 gives column 3 alone for
// the near one. The world matrix is left out, so the planes are in world space.
void ExtractFrustumPlanes(IDirect3DDevice9* device, _sFrustum* frustum) {
  D3DXMATRIX view, projection, m;
  device->GetTransform(D3DTS_VIEW, &view);
  device->GetTransform(D3DTS_PROJECTION, &projection);
  D3DXMatrixMultiply(&m, &view, &projection);
  const D3DXVECTOR4 c1 = Column(m, 0), c2 = Column(m, 1), c3 = Column(m, 2), c4 = Column(m, 3);
  frustum->planes[0] = Plane(c4 + c1);  // left
  frustum->planes[1] = Plane(c4 - c1);  // right
  frustum->planes[2] = Plane(c4 - c2);  // top
  frustum->planes[3] = Plane(c4 + c2);  // bottom
  frustum->planes[4] = Plane(c3);       // near
  frustum->planes[5] = Plane(c4 - c3);  // far
}

// Reads only the world bounds, so TransformBox must have run on the box first. Corner i uses the
// same bit layout as vCorners; the scan stops at the first corner strictly in front, and a corner
// lying on the plane does not count.
bool IsBoxInsideFrustum(_s3DBOX* box, _sFrustum* frustum) {
  const float xs[2] = {box->fWorldMinX, box->fWorldMaxX};
  const float ys[2] = {box->fWorldMinY, box->fWorldMaxY};
  const float zs[2] = {box->fWorldMinZ, box->fWorldMaxZ};
  for (const _sPlane& plane : frustum->planes) {
    bool anyInFront = false;
    for (int i = 0; i < 8 && !anyInFront; ++i)
      anyInFront = Distance(plane, xs[i >> 2], ys[(i >> 1) & 1], zs[i & 1]) > 0;
    if (!anyInFront) return false;
  }
  return true;
}

bool IsPointInsideFrustum(D3DXVECTOR3 point, _sFrustum* frustum) {
  for (const _sPlane& plane : frustum->planes)
    if (Distance(plane, point.x, point.y, point.z) < 0) return false;
  return true;
}

// Example: radius 2 with the centre 1.5 behind a plane passes; 2.5 behind fails.
bool IsSphereInsideFrustum(D3DXVECTOR3 centre, float radius, _sFrustum* frustum) {
  for (const _sPlane& plane : frustum->planes)
    if (Distance(plane, centre.x, centre.y, centre.z) < -radius) return false;
  return true;
}

// The corners are read from vCorners, not from the model-space min and max fields, so vCorners
// must be filled; the return value is always 0.
int TransformBox(_s3DBOX* box, D3DXMATRIX matrix) {
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    const D3DXVECTOR3 corner = TransformD3DXVECTOR3(box->vCorners[i], matrix);
    box->vTransformedCorners[i] = corner;
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = std::min(lo[axis], corner[axis]);
      hi[axis] = std::max(hi[axis], corner[axis]);
    }
  }
  box->fWorldMinX = lo[0];
  box->fWorldMaxX = hi[0];
  box->fWorldMinY = lo[1];
  box->fWorldMaxY = hi[1];
  box->fWorldMinZ = lo[2];
  box->fWorldMaxZ = hi[2];
  return 0;
}

// Row-vector convention: (x, y, z, 1) times the matrix, so row 4 (_41 to _43) adds the
// translation.
D3DXVECTOR3 TransformD3DXVECTOR3(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
  return D3DXVECTOR3(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
                     p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
}

D3DXVECTOR3 TransformD3DXVECTOR3Normal(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  return D3DXVECTOR3(v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
                     v.x * m._13 + v.y * m._23 + v.z * m._33);
}

float xUtil_Punktprodukt(_D3DVECTOR* a, _D3DVECTOR* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

D3DXVECTOR3 xUtil_Vector(float x, float y, float z) { return D3DXVECTOR3(x, y, z); }

// Alpha stays 0; e.g. (1, 0.5, 0) gives 0x00FF7F00.
DWORD ColorFromFloat(float red, float green, float blue) {
  return Channel(red) << 16 | Channel(green) << 8 | Channel(blue);
}

// The tolerance is absolute: floats near 1000 lie about 0.00006 apart, so there only equal values
// count as the same.
bool same(float a, float b) { return b >= a - kEpsilon && b <= a + kEpsilon; }

// p and q are copied into locals before any write, so result may be the same array as either
// input.
void QuatMul(float* result, const float* p, const float* q) {
  const float px = p[0], py = p[1], pz = p[2], pw = p[3];
  const float qx = q[0], qy = q[1], qz = q[2], qw = q[3];
  result[0] = pw * qx + px * qw + py * qz - pz * qy;
  result[1] = pw * qy - px * qz + py * qw + pz * qx;
  result[2] = pw * qz + px * qy - py * qx + pz * qw;
  result[3] = pw * qw - px * qx - py * qy - pz * qz;
}

// cosom is the 4D dot product. Near 1 the sine of the angle is about 0, so plain linear weights
// are used and the result is not renormalised. Example: cosom = 0 and t = 0.5 give omega = pi/2, k
// = 1 and both weights sin(pi/4), about 0.7071.
void Slerp(float* result, const float* q1, const float* q2, float t) {
  const float cosom = q1[0] * q2[0] + q1[1] * q2[1] + q1[2] * q2[2] + q1[3] * q2[3];
  if (1 + cosom > kEpsilon) {
    float s0 = 1 - t, s1 = t;
    if (1 - cosom > kEpsilon) {
      const float omega = std::acos(cosom), k = 1 / std::sin(omega);
      s0 = k * std::sin((1 - t) * omega);
      s1 = k * std::sin(t * omega);
    }
    for (int i = 0; i < 4; ++i) result[i] = s0 * q1[i] + s1 * q2[i];
    return;
  }
  // Opposite quaternions: turn through a quaternion perpendicular to q1.
  const float s0 = std::sin((1 - t) * D3DX_PI / 2), s1 = std::sin(t * D3DX_PI / 2);
  // (-y, x, -w, z) dotted with q1 is -xy + yx - zw + wz = 0, so it is perpendicular; t = 1 gives
  // that quaternion itself.
  const float x = q1[0], y = q1[1], z = q1[2], w = q1[3];
  result[0] = s0 * x - s1 * y;
  result[1] = s0 * y + s1 * x;
  result[2] = s0 * z - s1 * w;
  result[3] = s0 * w + s1 * z;
}

// The axis is normalised and the half-angle negated; axis (0, 0, 2) with angle pi gives s = -1 and
// the quaternion (0, 0, -1, 0).
void AxisToQuat(float* result, D3DXVECTOR3 axis, float angle) {
  const float length = D3DXVec3Length(&axis);
  if (length > kEpsilon) {
    const float s = std::sin(-angle / 2);
    result[0] = s * axis.x / length;
    result[1] = s * axis.y / length;
    result[2] = s * axis.z / length;
    result[3] = std::cos(-angle / 2);
  } else {
    result[0] = result[1] = result[2] = 0;
    result[3] = 1;
  }
}

void D3DXAxisToQuaternion(D3DXQUATERNION* result, D3DXVECTOR3 axis, float angle) { AxisToQuat(*result, axis, angle); }

// For w = cos(a/2) with a between 0 and 2 pi this returns -a.
void QuatToAxis(D3DXVECTOR3 axis, float* angle, float* quaternion) {
  (void)axis;
  // A unit quaternion's w can come out a rounding step past 1.
  *angle = -2 * std::acos(std::clamp(quaternion[3], -1.0f, 1.0f));
}

// s is the sine of the x angle and c its cosine taken non-negative, so x lies in [-pi/2, pi/2].
// When c is about 0 the y and z turns cannot be told apart, so y is set to 0 and z is read from
// the second column.
void GetEulerAngelsFromMatrix(D3DXMATRIX* matrix, float* x, float* y, float* z) {
  const D3DXMATRIX& m = *matrix;
  const float s = -m._13;
  // A rotation's entries can come out a rounding step past 1.
  const float c = std::sqrt(std::max(0.0f, 1 - s * s));
  *x = std::atan2(s, c);
  if (std::fabs(c) > kEpsilon) {
    *y = std::atan2(m._23 / c, m._33 / c);
    *z = std::atan2(m._12 / c, m._11 / c);
  } else {
    *y = 0;
    *z = std::atan2(m._22, m._32);
  }
}

// u and v stay scaled by det and are compared with it, so the division happens only on a hit. t is
// not checked, so a triangle behind the origin comes back with a negative t.
bool DoesRayIntersectTriangle(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXVECTOR3& cornerA,
                              D3DXVECTOR3& cornerB, D3DXVECTOR3& cornerC, float* t, float* u, float* v) {
  const D3DXVECTOR3 edge1 = cornerB - cornerA, edge2 = cornerC - cornerA;
  D3DXVECTOR3 p, q;
  D3DXVec3Cross(&p, &direction, &edge2);
  const float det = D3DXVec3Dot(&edge1, &p);
  if (det < 0.0001f) return false;
  const D3DXVECTOR3 s = origin - cornerA;
  *u = D3DXVec3Dot(&s, &p);
  if (*u < 0 || *u > det) return false;
  D3DXVec3Cross(&q, &s, &edge1);
  *v = D3DXVec3Dot(&direction, &q);
  if (*v < 0 || *u + *v > det) return false;
  *t = D3DXVec3Dot(&edge2, &q) / det;
  *u /= det;
  *v /= det;
  return true;
}

}  // namespace qvengine
