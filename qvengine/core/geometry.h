// Geometry helpers of the scene engine: frustum planes and visibility tests,
// boxes that follow an object's matrix, quaternion products and interpolation,
// Euler angles from a matrix and the ray-triangle test used for picking.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dxmath/d3dx9math.h"

namespace qvengine {

// The plane a x + b y + c z + d = 0, (a, b, c) of length 1.
struct _sPlane {
  float d, a, b, c;
};

// Left, right, top, bottom, near, far. The normals point inwards: a point
// inside gives a positive value for every plane.
struct _sFrustum {
  _sPlane planes[6];
};

// An axis-aligned box in model space and what TransformBox makes of it. The
// mesh's bounding-box calculation fills the model-space part.
struct _s3DBOX {
  float fMinX, fMaxX, fMinY, fMaxY, fMinZ, fMaxZ;  // model space
  // The axis-aligned bounds of the transformed corners, written by TransformBox.
  float fWorldMinX, fWorldMaxX, fWorldMinY, fWorldMaxY, fWorldMinZ, fWorldMaxZ;
  // Corner i takes max x when bit 2 of i is set, max y for bit 1, max z for
  // bit 0, the minimum otherwise.
  D3DXVECTOR3 vCorners[8];
  D3DXVECTOR3 vTransformedCorners[8];
};
static_assert(sizeof(_sPlane) == 16 && sizeof(_sFrustum) == 96 && sizeof(_s3DBOX) == 240);

// The six planes of the device's view x projection.
void ExtractFrustumPlanes(IDirect3DDevice9* device, _sFrustum* frustum);
// False only when the box's world bounds lie wholly behind one plane; a box
// near a frustum corner may pass although it is outside.
bool IsBoxInsideFrustum(_s3DBOX* box, _sFrustum* frustum);
// Inside when no plane puts the point behind it (on a plane counts inside).
bool IsPointInsideFrustum(D3DXVECTOR3 point, _sFrustum* frustum);
// Inside unless some plane puts the centre more than the radius behind it.
bool IsSphereInsideFrustum(D3DXVECTOR3 centre, float radius, _sFrustum* frustum);

// Transforms the corners and takes their bounds, which always include the
// origin (every bound starts at 0); 0.
int TransformBox(_s3DBOX* box, D3DXMATRIX matrix);
// The point times the matrix, translation included, without dividing by w.
D3DXVECTOR3 TransformD3DXVECTOR3(const D3DXVECTOR3& point, const D3DXMATRIX& matrix);
// The vector times the upper 3 x 3 part.
D3DXVECTOR3 TransformD3DXVECTOR3Normal(const D3DXVECTOR3& vector, const D3DXMATRIX& matrix);

float xUtil_Punktprodukt(_D3DVECTOR* a, _D3DVECTOR* b);  // the dot product
D3DXVECTOR3 xUtil_Vector(float x, float y, float z);
// 0x00RRGGBB from channels of 0 to 1: the integer part of value x 255, low 8
// bits kept.
DWORD ColorFromFloat(float red, float green, float blue);
// b within a +- 0.000001, both ends included.
bool same(float a, float b);

// Quaternions as 4 floats x, y, z, w. result = the Hamilton product p q.
void QuatMul(float* result, const float* p, const float* q);
// Spherical interpolation from q1 (t = 0) to q2 (t = 1), q2 not flipped.
void Slerp(float* result, const float* q1, const float* q2, float t);
// A rotation by minus the angle about the axis; the identity for a zero axis.
void D3DXAxisToQuaternion(D3DXQUATERNION* result, D3DXVECTOR3 axis, float angle);
void AxisToQuat(float* result, D3DXVECTOR3 axis, float angle);
// Writes only the angle, -2 acos(w); the axis is not returned.
void QuatToAxis(D3DXVECTOR3 axis, float* angle, float* quaternion);
void GetEulerAngelsFromMatrix(D3DXMATRIX* matrix, float* x, float* y, float* z);

// Whether the ray hits the triangle's front side; t is the distance along the
// direction, u and v the hit's weights of corners B and C. Triangles seen from
// behind or edge-on are missed. u and v are written even on a later miss.
bool DoesRayIntersectTriangle(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXVECTOR3& cornerA,
                              D3DXVECTOR3& cornerB, D3DXVECTOR3& cornerC, float* t, float* u, float* v);

}  // namespace qvengine
