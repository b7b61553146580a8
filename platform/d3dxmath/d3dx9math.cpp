// The D3DX math functions. Results go through locals first, so that pOut may
// alias an input as D3DX allows.
#include "platform/d3dxmath/d3dx9math.h"

#include <cmath>

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
  D3DXQUATERNION out;
  D3DXQuaternionMultiply(&out, this, &q);
  return out;
}

D3DXMATRIX::D3DXMATRIX(const FLOAT* f) {
  for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = f[i];
}

D3DXMATRIX::D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24,
                       FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44) {
  _11 = f11;
  _12 = f12;
  _13 = f13;
  _14 = f14;
  _21 = f21;
  _22 = f22;
  _23 = f23;
  _24 = f24;
  _31 = f31;
  _32 = f32;
  _33 = f33;
  _34 = f34;
  _41 = f41;
  _42 = f42;
  _43 = f43;
  _44 = f44;
}

// this is both the output and the first operand; D3DXMatrixMultiply fills a local first, so no row
// is overwritten while still being read.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) {
  D3DXMatrixMultiply(this, this, &mat);
  return *this;
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] += mat.m[r][c];
  return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] -= mat.m[r][c];
  return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(FLOAT f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] *= f;
  return *this;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const {
  D3DXMATRIX out;
  D3DXMatrixMultiply(&out, this, &mat);
  return out;
}

D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& mat) const { return D3DXMATRIX(*this) += mat; }
D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& mat) const { return D3DXMATRIX(*this) -= mat; }
D3DXMATRIX D3DXMATRIX::operator*(FLOAT f) const { return D3DXMATRIX(*this) *= f; }

// Exact comparison: -0.0f equals 0.0f, and a NaN entry makes a matrix unequal even to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& mat) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m[r][c] != mat.m[r][c]) return false;
  return true;
}

FLOAT D3DXVec2Length(const D3DXVECTOR2* pV) { return std::sqrt(pV->x * pV->x + pV->y * pV->y); }

// A zero vector comes back as zero instead of dividing by zero.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV) {
  FLOAT len = D3DXVec2Length(pV);
  *pOut = len == 0.0f ? D3DXVECTOR2(0.0f, 0.0f) : *pV / len;
  return pOut;
}

FLOAT D3DXVec3LengthSq(const D3DXVECTOR3* pV) { return pV->x * pV->x + pV->y * pV->y + pV->z * pV->z; }
FLOAT D3DXVec3Length(const D3DXVECTOR3* pV) { return std::sqrt(D3DXVec3LengthSq(pV)); }

FLOAT D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z;
}

// All components come from the inputs before the write, so pOut may be either input; (1,0,0) x
// (0,1,0) = (0,0,1).
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  *pOut = D3DXVECTOR3(pV1->y * pV2->z - pV1->z * pV2->y, pV1->z * pV2->x - pV1->x * pV2->z,
                      pV1->x * pV2->y - pV1->y * pV2->x);
  return pOut;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV) {
  FLOAT len = D3DXVec3Length(pV);
  *pOut = len == 0.0f ? D3DXVECTOR3(0.0f, 0.0f, 0.0f) : *pV / len;
  return pOut;
}

D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, FLOAT s) {
  *pOut = *pV1 + (*pV2 - *pV1) * s;
  return pOut;
}

// Row vector times matrix: component c is v dotted with column c. Copying pV into v first lets
// pOut be pV.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM) {
  FLOAT v[4] = {pV->x, pV->y, pV->z, pV->w};
  FLOAT r[4];
  for (int c = 0; c < 4; ++c) r[c] = v[0] * pM->m[0][c] + v[1] * pM->m[1][c] + v[2] * pM->m[2][c] + v[3] * pM->m[3][c];
  *pOut = D3DXVECTOR4(r[0], r[1], r[2], r[3]);
  return pOut;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  D3DXVECTOR4 v(*pV, 1.0f);
  return D3DXVec4Transform(pOut, &v, pM);
}

// A w of exactly 0, as for a point at z = 0 under a perspective matrix, yields (0, 0, 0) instead
// of infinities.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  D3DXVECTOR4 r;
  D3DXVec3Transform(&r, pV, pM);
  FLOAT inv = r.w == 0.0f ? 0.0f : 1.0f / r.w;
  *pOut = D3DXVECTOR3(r.x * inv, r.y * inv, r.z * inv);
  return pOut;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  D3DXVECTOR4 v(*pV, 0.0f), r;
  D3DXVec4Transform(&r, &v, pM);
  *pOut = D3DXVECTOR3(r.x, r.y, r.z);
  return pOut;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut) {
  *pOut = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return pOut;
}

BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* pM) {
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  return *pM == id ? TRUE : FALSE;
}

namespace {

// Cofactor expansion in double: the engine inverts model and view matrices
// whose entries span several orders of magnitude.
double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

double Minor(const D3DXMATRIX* pM, int row, int col) {
  double v[9];
  int n = 0;
  for (int r = 0; r < 4; ++r) {
    if (r == row) continue;
    for (int c = 0; c < 4; ++c)
      if (c != col) v[n++] = pM->m[r][c];
  }
  return Det3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

// The sign is (-1)^(row + col): (0,1) and (1,0) are negated, (0,0) and (1,1) are not.
double Cofactor(const D3DXMATRIX* pM, int row, int col) {
  double minor = Minor(pM, row, col);
  return ((row + col) & 1) ? -minor : minor;
}

}  // namespace

// Laplace expansion along row 0, each term a 3 x 3 minor in double, rounded to float at the end.
FLOAT D3DXMatrixDeterminant(const D3DXMATRIX* pM) {
  double det = 0.0;
  for (int c = 0; c < 4; ++c) det += pM->m[0][c] * Cofactor(pM, 0, c);
  return (FLOAT)det;
}

// The inverse is adjugate / det, the adjugate being the transposed cofactor matrix, hence
// cof[c][r] below. det reuses row 0 of the cofactors, and pDeterminant is written even when the
// matrix proves singular.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM) {
  double cof[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) cof[r][c] = Cofactor(pM, r, c);
  double det = 0.0;
  for (int c = 0; c < 4; ++c) det += pM->m[0][c] * cof[0][c];
  if (pDeterminant) *pDeterminant = (FLOAT)det;
  // Only an exactly zero or non-finite determinant fails, returning before pOut is touched; a tiny
  // nonzero one still inverts.
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  D3DXMATRIX out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = (FLOAT)(cof[c][r] / det);
  *pOut = out;
  return pOut;
}

// out[r][c] is row r of pM1 dotted with column c of pM2; it is built in a local, so pOut may be
// either input.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
  D3DXMATRIX out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.m[r][c] = pM1->m[r][0] * pM2->m[0][c] + pM1->m[r][1] * pM2->m[1][c] + pM1->m[r][2] * pM2->m[2][c] +
                    pM1->m[r][3] * pM2->m[3][c];
  *pOut = out;
  return pOut;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM) {
  D3DXMATRIX out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = pM->m[c][r];
  *pOut = out;
  return pOut;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz) {
  *pOut = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
  return pOut;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z) {
  *pOut = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
  return pOut;
}

// With row vectors, +y maps to row 1, (0, c, s): angle pi/2 takes +y to +z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT angle) {
  FLOAT s = std::sin(angle), c = std::cos(angle);
  *pOut = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
  return pOut;
}

// +x maps to row 0, (c, 0, -s): angle pi/2 takes +x to -z.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT angle) {
  FLOAT s = std::sin(angle), c = std::cos(angle);
  *pOut = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  return pOut;
}

// +x maps to (c, s, 0): angle pi/2 takes +x to +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT angle) {
  FLOAT s = std::sin(angle), c = std::cos(angle);
  *pOut = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return pOut;
}

// Goes through a quaternion; a zero axis normalises to zero, giving (0, 0, 0, cos(angle/2)) and so
// the identity matrix.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT angle) {
  D3DXQUATERNION q;
  D3DXQuaternionRotationAxis(&q, pV, angle);
  return D3DXMatrixRotationQuaternion(pOut, &q);
}

// The input is used as given, without normalising. For q = (0, 0, sin h, cos h) it gives _11 = 1 -
// 2 sin^2 h = cos 2h and _12 = 2 sin h cos h = sin 2h, the same layout as D3DXMatrixRotationZ for
// angle 2h.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ) {
  FLOAT x = pQ->x, y = pQ->y, z = pQ->z, w = pQ->w;
  *pOut = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0, 2 * (x * y - z * w),
                     1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0, 2 * (x * z + y * w), 2 * (y * z - x * w),
                     1 - 2 * (x * x + y * y), 0, 0, 0, 0, 1);
  return pOut;
}

// z runs from eye to target, x = up cross z, and y = z cross x. The axes fill the first three
// columns, and the last row holds minus each axis dotted with the eye, so the eye maps to the
// origin. An up vector parallel to the view direction makes x and y zero.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp) {
  D3DXVECTOR3 zaxis = *pAt - *pEye, xaxis, yaxis;
  D3DXVec3Normalize(&zaxis, &zaxis);
  D3DXVec3Cross(&xaxis, pUp, &zaxis);
  D3DXVec3Normalize(&xaxis, &xaxis);
  D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
  *pOut = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z, zaxis.z, 0,
                     -D3DXVec3Dot(&xaxis, pEye), -D3DXVec3Dot(&yaxis, pEye), -D3DXVec3Dot(&zaxis, pEye), 1);
  return pOut;
}

// After the divide by w, which equals view z through the 1 at _34, depth is q (z - zn) / z. With
// zn = 1 and zf = 101, q = 1.01, so z = 1 gives 0 and z = 101 gives 1.01 * 100 / 101 = 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  FLOAT yscale = 1.0f / std::tan(fovy / 2.0f);
  FLOAT xscale = yscale / aspect;
  FLOAT q = zf / (zf - zn);
  *pOut = D3DXMATRIX(xscale, 0, 0, 0, 0, yscale, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
  return pOut;
}

// The output w stays 1. x spans -w/2..w/2 and y spans -h/2..h/2 onto -1..1, and z maps zn..zf to
// 0..1 through q (z - zn).
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  FLOAT q = 1.0f / (zf - zn);
  *pOut = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, q, 0, 0, 0, -zn * q, 1);
  return pOut;
}

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut) {
  *pOut = D3DXQUATERNION(0, 0, 0, 1);
  return pOut;
}

FLOAT D3DXQuaternionDot(const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2) {
  return pQ1->x * pQ2->x + pQ1->y * pQ2->y + pQ1->z * pQ2->z + pQ1->w * pQ2->w;
}

FLOAT D3DXQuaternionLength(const D3DXQUATERNION* pQ) { return std::sqrt(D3DXQuaternionDot(pQ, pQ)); }

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  FLOAT len = D3DXQuaternionLength(pQ);
  *pOut = len == 0.0f ? D3DXQUATERNION(0, 0, 0, 0) : *pQ * (1.0f / len);
  return pOut;
}

D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  *pOut = D3DXQUATERNION(-pQ->x, -pQ->y, -pQ->z, pQ->w);
  return pOut;
}

// Half-angle form: angle pi about z gives (0, 0, 1, cos(pi/2)), so w is near 0.
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, FLOAT angle) {
  D3DXVECTOR3 axis;
  D3DXVec3Normalize(&axis, pV);
  FLOAT s = std::sin(angle / 2.0f);
  *pOut = D3DXQUATERNION(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2.0f));
  return pOut;
}

// trace > 0 uses the w branch; otherwise the largest diagonal entry chooses x, y or z. In each
// branch, s is four times the chosen component, and the other three are sums or differences of
// mirrored off-diagonal entries divided by s. The identity gives trace 3, s = 4, q = (0, 0, 0, 1).
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM) {
  const auto& m = pM->m;
  FLOAT trace = m[0][0] + m[1][1] + m[2][2];
  D3DXQUATERNION q;
  if (trace > 0.0f) {
    FLOAT s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
    q = D3DXQUATERNION((m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, 0.25f * s);
  } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
    FLOAT s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;  // 4x
    q = D3DXQUATERNION(0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] - m[2][1]) / s);
  } else if (m[1][1] >= m[2][2]) {
    FLOAT s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;  // 4y
    q = D3DXQUATERNION((m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s);
  } else {
    FLOAT s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;  // 4z
    q = D3DXQUATERNION((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[0][1] - m[1][0]) / s);
  }
  *pOut = q;
  return pOut;
}

// a and b are copies, so pOut may alias either input; with pQ1 = (0, 0, 0, 1) the result is pQ2.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2) {
  // Hamilton product a b with a = pQ2, b = pQ1: pQ1 is applied first.
  const D3DXQUATERNION a = *pQ2, b = *pQ1;
  *pOut = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                         a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
  return pOut;
}

// q and -q are the same rotation, so q2 is negated when the dot is negative. The weights are
// sin((1 - t) omega) / sin omega and sin(t omega) / sin omega. t = 0 gives pQ1, and t = 1 gives
// q2, which may be -pQ2.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2,
                                    FLOAT t) {
  D3DXQUATERNION q2 = *pQ2;
  FLOAT cosom = D3DXQuaternionDot(pQ1, &q2);
  if (cosom < 0.0f) {
    cosom = -cosom;
    q2 = -q2;
  }
  FLOAT s1 = 1.0f - t, s2 = t;
  // Nearly the same rotation: the sine below would vanish; a straight blend
  // is exact to float precision there.
  if (cosom < 0.9999f) {
    FLOAT omega = std::acos(cosom);
    FLOAT sinom = std::sin(omega);
    s1 = std::sin((1.0f - t) * omega) / sinom;
    s2 = std::sin(t * omega) / sinom;
  }
  *pOut = *pQ1 * s1 + q2 * s2;
  return pOut;
}

// w is clamped to [-1, 1] so that rounding just past 1 gives angle 0 rather than NaN. The axis is
// the raw vector part, of length sin(angle/2) for a unit quaternion. Either output may be null.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, FLOAT* pAngle) {
  if (pAxis) *pAxis = D3DXVECTOR3(pQ->x, pQ->y, pQ->z);
  if (pAngle) *pAngle = 2.0f * std::acos(pQ->w < -1.0f ? -1.0f : (pQ->w > 1.0f ? 1.0f : pQ->w));
}
