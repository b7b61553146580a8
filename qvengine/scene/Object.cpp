// CObject: the hierarchy, the keyframe tracks and the depth-first animation
// that turns them into world matrices.
#include "qvengine/scene/Object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "qvcommon/InterpolateBezier.h"
#include "qvcommon/InterpolateLinear.h"
#include "qvcommon/InterpolateOverhauser.h"
#include "qvcommon/InterpolateTCB.h"

using namespace qvcommon;

namespace qvengine {

namespace {

// The inverse of a matrix whose last column is (0, 0, 0, 1), the usual case:
// the inverse 3 x 3 part and the translation run back through it, a fraction
// of the general inverse's work. Other matrices take the general one. A
// singular matrix leaves out as it was, as the general inverse does.
void Inverse(D3DXMATRIX* out, const D3DXMATRIX& m) {
  // Only a last column of exactly (0, 0, 0, 1) takes the short path; any other value, even a tiny
  // perspective term, goes to the general inverse.
  if (m._14 != 0 || m._24 != 0 || m._34 != 0 || m._44 != 1) {
    D3DXMatrixInverse(out, nullptr, &m);
    return;
  }
  // These are the cofactors of the 3 x 3 part's first row, so det is its expansion along that row.
  // For a uniform scale of 2, c11 = 4 and det = 8.
  const float c11 = m._22 * m._33 - m._23 * m._32, c12 = m._23 * m._31 - m._21 * m._33,
              c13 = m._21 * m._32 - m._22 * m._31;
  const float det = m._11 * c11 + m._12 * c12 + m._13 * c13;
  // A determinant that is zero, infinite or NaN returns before anything is written. In DFS the
  // inverse render matrix then keeps the previous frame's value.
  if (det == 0 || !std::isfinite(det)) return;
  const float k = 1 / det;
  // The result is built in a local and copied at the end, so out may be the same matrix as m.
  D3DXMATRIX r;
  // Entry (i, j) of the inverse is the cofactor of (j, i) over det, so the first column reuses
  // c11, c12 and c13. For the scale of 2, r._11 = 4 / 8 = 0.5.
  r._11 = c11 * k;
  r._12 = (m._13 * m._32 - m._12 * m._33) * k;
  r._13 = (m._12 * m._23 - m._13 * m._22) * k;
  r._21 = c12 * k;
  r._22 = (m._11 * m._33 - m._13 * m._31) * k;
  r._23 = (m._13 * m._21 - m._11 * m._23) * k;
  r._31 = c13 * k;
  r._32 = (m._12 * m._31 - m._11 * m._32) * k;
  r._33 = (m._11 * m._22 - m._12 * m._21) * k;
  r._14 = r._24 = r._34 = 0;
  // With row vectors the inverse translation is -t x R⁻¹. A pure translation by (5, 0, 0) with no
  // rotation gives r._41 = -5.
  r._41 = -(m._41 * r._11 + m._42 * r._21 + m._43 * r._31);
  r._42 = -(m._41 * r._12 + m._42 * r._22 + m._43 * r._32);
  r._43 = -(m._41 * r._13 + m._42 * r._23 + m._43 * r._33);
  r._44 = 1;
  *out = r;
}

}  // namespace

// Every matrix starts as identity, so an object that is never animated or linked still renders in
// place.
CObject::CObject() {
  D3DXMatrixIdentity(&m_mtrxRender);
  D3DXMatrixIdentity(&m_mtrxOwnPRE);
  D3DXMatrixIdentity(&m_mtrxOwnPOST);
  // While these pointers point at the object's own identities, DFS compares addresses to skip the
  // PRE and POST products.
  m_pForeignPRE = &m_mtrxOwnPRE;
  m_pForeignPOST = &m_mtrxOwnPOST;
  D3DXMatrixIdentity(&m_mtrxDefault);
  D3DXMatrixIdentity(&m_mtrxFile);
  D3DXMatrixIdentity(&m_mtrxFileWorld);
  D3DXMatrixIdentity(&m_mtrxWorld);
  D3DXMatrixIdentity(&m_mtrxInverseRender);
  D3DXMatrixIdentity(&m_mtrxBind);
  D3DXMatrixIdentity(&m_mtrxInverseBind);
  D3DXMatrixIdentity(&m_mtrxSkin);
}

// The four tracks are created with new by AddKey on their first key, so the object owns them.
CObject::~CObject() {
  delete m_pPositionTrack;
  delete m_pRotationTrack;
  delete m_pScaleTrack;
  delete m_pTargetTrack;
}

// The base object draws nothing; CMesh overrides this.
int CObject::Render() { return 0; }

// A null name is stored as empty. Longer names are cut to one character less than the buffer, and
// the next line terminates them, because strncpy does not when the source fills the count.
void CObject::SetObjectName(const char* name) {
  if (!name) name = "";
  std::strncpy(m_szName, name, sizeof(m_szName) - 1);
  m_szName[sizeof(m_szName) - 1] = '\0';
}

// A child is listed once however often it is linked: every walk of the
// hierarchy visits each child once per listing, so a doubled link doubles the
// work at each level below it. An object is listed by its father exactly
// when it names that father: the father it names already lists it, and a
// new father takes it from the old one's list.
void CObject::SetFather(CObject* father) {
  // Relinking to the current father returns here, so the child is never listed twice.
  if (father == m_pFather) return;
  if (m_pFather) {
    std::vector<CObject*>& siblings = m_pFather->m_vChildren;
    // By the rule above the old father's list holds this object.
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
  m_pFather = father;
  if (father) father->m_vChildren.push_back(this);
}

// AddChild goes through SetFather so that both the child's father and the father's list change
// together; a null child is ignored.
void CObject::AddChild(CObject* child) {
  if (child) child->SetFather(this);
}

// An index past the children gives null.
CObject* CObject::GetChild(unsigned index) const { return index < m_vChildren.size() ? m_vChildren[index] : nullptr; }

// The flag moves GetTransformMatrixOfObject off its fast path. That path reads m_mtrxDefault,
// which these setters do not update.
void CObject::SetPositionDefault(const D3DXVECTOR3& position) {
  m_vPositionDefault = position;
  m_bDefaultsChanged = true;
}

void CObject::SetScaleDefault(const D3DXVECTOR3& scale) {
  m_vScaleDefault = scale;
  m_bDefaultsChanged = true;
}

void CObject::SetTargetDefault(const D3DXVECTOR3& target) {
  m_vTargetDefault = target;
  m_bDefaultsChanged = true;
}

void CObject::SetRotationDefault(const D3DXQUATERNION& rotation) {
  m_qRotationDefault = rotation;
  m_bDefaultsChanged = true;
}

// Each row's length becomes the scale on that axis; a row of (0, 3, 0) gives scale 3. No flag is
// set, so an object without tracks keeps using this matrix as it is.
void CObject::SetMatrixDefault(const D3DXMATRIX& m) {
  m_mtrxDefault = m;
  for (int row = 0; row < 3; ++row) {
    const float x = m.m[row][0], y = m.m[row][1], z = m.m[row][2];
    m_vScaleDefault[row] = std::sqrt(x * x + y * y + z * z);
  }
  m_vPositionDefault = D3DXVECTOR3(m._41, m._42, m._43);
  D3DXQuaternionRotationMatrix(&m_qRotationDefault, &m);
}

// Only the translation row of the target matrix is kept.
void CObject::SetDefaultForPosRotScaleTarget(const D3DXMATRIX& object, const D3DXMATRIX& target) {
  SetMatrixDefault(object);
  m_vTargetDefault = D3DXVECTOR3(target._41, target._42, target._43);
}

// Null restores the own identity, which DFS then treats as no PRE matrix.
void CObject::SetForeignPREMatrix(D3DXMATRIX* matrix) { m_pForeignPRE = matrix ? matrix : &m_mtrxOwnPRE; }

void CObject::SetForeignPOSTMatrix(D3DXMATRIX* matrix) { m_pForeignPOST = matrix ? matrix : &m_mtrxOwnPOST; }

// DeformOnSkeleton multiplies this inverse by the bone's render matrix each frame, so a bone at
// its bind pose moves its vertices nowhere.
void CObject::SetBindMatrix(const D3DXMATRIX& matrix) {
  m_mtrxBind = matrix;
  D3DXMatrixInverse(&m_mtrxInverseBind, nullptr, &matrix);
}

// The walk starts from identity, so this object's matrices are world matrices of the subtree
// rooted here.
int CObject::Animate(int time) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  DFS(time, m);
  return 0;
}

// m arrives as the father's handed-down matrix and leaves as L x m. The world matrix becomes PRE x
// L x m x POST.
void CObject::DFS(int time, D3DXMATRIX& m) {
  GetTransformMatrixOfObject(time, &m);
  // The object's own identities need no product: most objects have neither
  // matrix.
  const bool pre = m_pForeignPRE != &m_mtrxOwnPRE, post = m_pForeignPOST != &m_mtrxOwnPOST;
  if (pre)
    D3DXMatrixMultiply(&m_mtrxWorld, m_pForeignPRE, &m);
  else
    m_mtrxWorld = m;
  if (post) D3DXMatrixMultiply(&m_mtrxWorld, &m_mtrxWorld, m_pForeignPOST);
  m_mtrxRender = m_mtrxWorld;
  Inverse(&m_mtrxInverseRender, m_mtrxRender);
  // The children receive L x M_in x POST: the POST matrices of all ancestors
  // act on a child, a PRE matrix only on its own object.
  if (post) D3DXMatrixMultiply(&m, &m, m_pForeignPOST);
  // Each child gets a copy because GetTransformMatrixOfObject overwrites the matrix it is given.
  for (CObject* child : m_vChildren) {
    D3DXMATRIX handedDown = m;  // every child starts from the same matrix
    child->DFS(time, handedDown);
  }
}

template <class T>
void CObject::Evaluate(Track<T>* track, int time, const T& fallback, T* out) {
  // A track exists only together with its first key; an empty one (which no
  // caller can make) falls back to the default rather than reading no key.
  const int count = track ? track->GetKeyCount() : 0;
  if (count == 0) {
    *out = fallback;
    return;
  }
  // min and max make the clamp hold whatever order the end keys have. Outside the keys the end
  // value holds: with keys at 0 and 100, time 150 is interpolated at 100.
  const int first = track->GetKey(0)->m_iTime, last = track->GetKey(count - 1)->m_iTime;
  track->Interpolate(out, std::clamp(time, std::min(first, last), std::max(first, last)));
}

int CObject::GetTransformMatrixOfObject(int time, D3DXMATRIX* m) {
  // With no track and no changed default, the default matrix is used directly and the current
  // values are set to the defaults, so readers see the same values on both paths.
  if (!m_bHasPositionTrack && !m_bHasRotationTrack && !m_bHasScaleTrack && !m_bHasTargetTrack && !m_bDefaultsChanged) {
    D3DXMatrixMultiply(m, &m_mtrxDefault, m);
    m_vPosition = m_vPositionDefault;
    m_vScale = m_vScaleDefault;
    m_qRotation = m_qRotationDefault;
    m_vTarget = m_vTargetDefault;
    return 0;
  }
  // The matrix below uses scale, rotation and position; the target is only stored.
  Evaluate(m_pScaleTrack, time, m_vScaleDefault, &m_vScale);
  Evaluate(m_pTargetTrack, time, m_vTargetDefault, &m_vTarget);
  Evaluate(m_pPositionTrack, time, m_vPositionDefault, &m_vPosition);
  Evaluate(m_pRotationTrack, time, m_qRotationDefault, &m_qRotation);

  // S x R x T: the rotation's rows scaled by the scale, the position as the
  // fourth row.
  D3DXMATRIX local;
  D3DXMatrixRotationQuaternion(&local, &m_qRotation);
  // Scaling row r by scale[r] is S x R with row vectors; a scale of (2, 1, 1) doubles the first
  // row.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) local.m[row][col] *= m_vScale[row];
  local._41 = m_vPosition.x;
  local._42 = m_vPosition.y;
  local._43 = m_vPosition.z;
  // Local on the left: the object's transform is applied before the father's.
  D3DXMatrixMultiply(m, &local, m);
  return 0;
}

// The first key creates the track of the wanted kind and records that kind. A key of another kind
// then returns 1 and adds nothing. The Kind's AddKey takes the key values first and the time last.
template <class T, template <class> class Kind, class... Args>
int CObject::AddKey(Track<T>*& track, int& kind, bool& hasTrack, int wanted, const int& time, const Args&... args) {
  if (!track) {
    track = new Kind<T>;
    kind = wanted;
  } else if (kind != wanted) {
    return 1;
  }
  static_cast<Kind<T>*>(track)->AddKey(args..., time);
  hasTrack = true;
  return 0;
}

// This expands to the three members of one track: its pointer, its kind and its has-track flag.
#define QV_TRACK(name) m_p##name##Track, m_i##name##TrackKind, m_bHas##name##Track

// Every adder below returns 0, or 1 when that track was started with another interpolation kind.
int CObject::AddPositionKeyLinear(const int& time, const D3DXVECTOR3& position) {
  return AddKey<D3DXVECTOR3, CInterpolateLinear>(QV_TRACK(Position), QV_TRACK_LINEAR, time, position);
}
int CObject::AddScaleKeyLinear(const int& time, const D3DXVECTOR3& scale) {
  return AddKey<D3DXVECTOR3, CInterpolateLinear>(QV_TRACK(Scale), QV_TRACK_LINEAR, time, scale);
}
int CObject::AddTargetKeyLinear(const int& time, const D3DXVECTOR3& target) {
  return AddKey<D3DXVECTOR3, CInterpolateLinear>(QV_TRACK(Target), QV_TRACK_LINEAR, time, target);
}
int CObject::AddRotationKeyLinear(const int& time, const D3DXQUATERNION& rotation) {
  return AddKey<D3DXQUATERNION, CInterpolateLinear>(QV_TRACK(Rotation), QV_TRACK_LINEAR, time, rotation);
}

int CObject::AddPositionKeyOverhauser(const int& time, const D3DXVECTOR3& position) {
  return AddKey<D3DXVECTOR3, CInterpolateOverhauser>(QV_TRACK(Position), QV_TRACK_OVERHAUSER, time, position);
}
int CObject::AddScaleKeyOverhauser(const int& time, const D3DXVECTOR3& scale) {
  return AddKey<D3DXVECTOR3, CInterpolateOverhauser>(QV_TRACK(Scale), QV_TRACK_OVERHAUSER, time, scale);
}
int CObject::AddTargetKeyOverhauser(const int& time, const D3DXVECTOR3& target) {
  return AddKey<D3DXVECTOR3, CInterpolateOverhauser>(QV_TRACK(Target), QV_TRACK_OVERHAUSER, time, target);
}
int CObject::AddRotationKeyOverhauser(const int& time, const D3DXQUATERNION& rotation) {
  return AddKey<D3DXQUATERNION, CInterpolateOverhauser>(QV_TRACK(Rotation), QV_TRACK_OVERHAUSER, time, rotation);
}

// Bezier keys carry an in and an out tangent of the same type as the value.
int CObject::AddPositionKeyBezier(const int& time, const D3DXVECTOR3& position, const D3DXVECTOR3& in,
                                  const D3DXVECTOR3& out) {
  return AddKey<D3DXVECTOR3, CInterpolateBezier>(QV_TRACK(Position), QV_TRACK_BEZIER, time, position, in, out);
}
int CObject::AddScaleKeyBezier(const int& time, const D3DXVECTOR3& scale, const D3DXVECTOR3& in,
                               const D3DXVECTOR3& out) {
  return AddKey<D3DXVECTOR3, CInterpolateBezier>(QV_TRACK(Scale), QV_TRACK_BEZIER, time, scale, in, out);
}
int CObject::AddTargetKeyBezier(const int& time, const D3DXVECTOR3& target, const D3DXVECTOR3& in,
                                const D3DXVECTOR3& out) {
  return AddKey<D3DXVECTOR3, CInterpolateBezier>(QV_TRACK(Target), QV_TRACK_BEZIER, time, target, in, out);
}
int CObject::AddRotationKeyBezier(const int& time, const D3DXQUATERNION& rotation, const D3DXQUATERNION& in,
                                  const D3DXQUATERNION& out) {
  return AddKey<D3DXQUATERNION, CInterpolateBezier>(QV_TRACK(Rotation), QV_TRACK_BEZIER, time, rotation, in, out);
}

// TCB keys carry tension, continuity, bias and the two ease values, in that order, before the
// time.
int CObject::AddPositionKeyTCB(const int& time, const D3DXVECTOR3& position, float tension, float continuity,
                               float bias, float easeFrom, float easeTo) {
  return AddKey<D3DXVECTOR3, CInterpolateTCB>(QV_TRACK(Position), QV_TRACK_TCB, time, position, tension, continuity,
                                              bias, easeFrom, easeTo);
}
int CObject::AddScaleKeyTCB(const int& time, const D3DXVECTOR3& scale, float tension, float continuity, float bias,
                            float easeFrom, float easeTo) {
  return AddKey<D3DXVECTOR3, CInterpolateTCB>(QV_TRACK(Scale), QV_TRACK_TCB, time, scale, tension, continuity, bias,
                                              easeFrom, easeTo);
}
int CObject::AddTargetKeyTCB(const int& time, const D3DXVECTOR3& target, float tension, float continuity, float bias,
                             float easeFrom, float easeTo) {
  return AddKey<D3DXVECTOR3, CInterpolateTCB>(QV_TRACK(Target), QV_TRACK_TCB, time, target, tension, continuity, bias,
                                              easeFrom, easeTo);
}
int CObject::AddRotationKeyTCB(const int& time, const D3DXQUATERNION& rotation, float tension, float continuity,
                               float bias, float easeFrom, float easeTo) {
  return AddKey<D3DXQUATERNION, CInterpolateTCB>(QV_TRACK(Rotation), QV_TRACK_TCB, time, rotation, tension, continuity,
                                                 bias, easeFrom, easeTo);
}

// Returns 1 on a kind mismatch, leaving rotation untouched. With at least one key, rotation
// becomes last x rotation, which in D3DX means the last key's rotation followed by the given one.
// The copy is needed because the output is also an input.
int CObject::ComposeWithLastRotation(D3DXQUATERNION& rotation, int kind) const {
  if (m_pRotationTrack && m_iRotationTrackKind != kind) return 1;
  if (m_pRotationTrack && m_pRotationTrack->GetKeyCount() > 0) {
    const D3DXQUATERNION last = m_pRotationTrack->GetKey(m_pRotationTrack->GetKeyCount() - 1)->m_Value;
    const D3DXQUATERNION relative = rotation;
    D3DXQuaternionMultiply(&rotation, &last, &relative);
  }
  return 0;
}

// rotation is in and out: after a successful call the caller's quaternion holds the absolute key
// that was added. On an empty track it is added as given.
int CObject::AddRotationKeyLinearAddToLast(const int& time, D3DXQUATERNION& rotation) {
  if (ComposeWithLastRotation(rotation, QV_TRACK_LINEAR) != 0) return 1;
  return AddRotationKeyLinear(time, rotation);
}

int CObject::AddRotationKeyTCBAddToLast(const int& time, D3DXQUATERNION& rotation, float tension, float continuity,
                                        float bias, float easeFrom, float easeTo) {
  if (ComposeWithLastRotation(rotation, QV_TRACK_TCB) != 0) return 1;
  return AddRotationKeyTCB(time, rotation, tension, continuity, bias, easeFrom, easeTo);
}

#undef QV_TRACK

}  // namespace qvengine
