// CObject: the node of the scene graph. Name, father and children, default
// transform, the four keyframe tracks and the world matrices of the last
// animation; meshes, cameras and lights derive from it.
#pragma once

#include <vector>

#include "platform/d3dxmath/d3dx9math.h"
#include "qvcommon/Interpolate.h"

namespace qvengine {

// Kinds of a keyframe track, naming the interpolator class behind it.
enum eQVTrackKind {
  QV_TRACK_NONE = 0,
  QV_TRACK_BEZIER = 1,
  QV_TRACK_LINEAR = 2,
  QV_TRACK_OVERHAUSER = 3,
  QV_TRACK_TCB = 4,
};

// A scene object. Each frame the scene animates every root object: Animate
// walks the hierarchy depth first and leaves each object's world, render and
// inverse render matrices ready for drawing. Matrices are row-vector D3DX
// matrices: in A x B the matrix A acts first.
class CObject {
 public:
  CObject();
  virtual ~CObject();
  // Draws the object; a plain object draws nothing and returns 0.
  virtual int Render();

  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

  // Identity. Names longer than 29 characters are cut to 29.
  void SetObjectName(const char* name);
  const char* GetObjectName() const { return m_szName; }
  const char* GetName() const { return m_szName; }
  int GetObjectType() const { return m_iObjectType; }
  void SetHidden(bool hidden) { m_bHidden = hidden; }
  bool IsHidden() const { return m_bHidden; }

  // Hierarchy. Neither father nor children are owned. SetFather and AddChild
  // make the same link: a child already listed is not listed again, and a new
  // father takes the child from its old father's list.
  void SetFather(CObject* father);
  void AddChild(CObject* child);
  CObject* GetFather() const { return m_pFather; }
  unsigned GetChildCount() const { return (unsigned)m_vChildren.size(); }
  // Null for an index at or past the count.
  CObject* GetChild(unsigned index) const;

  // Defaults: the transform used where a component has no track. Setting a
  // component (not the matrix) makes the object build its transform from the
  // components from then on, even without tracks.
  const D3DXVECTOR3& GetPositionDefault() const { return m_vPositionDefault; }
  const D3DXVECTOR3& GetScaleDefault() const { return m_vScaleDefault; }
  const D3DXQUATERNION& GetRotationDefault() const { return m_qRotationDefault; }
  const D3DXVECTOR3& GetTargetDefault() const { return m_vTargetDefault; }
  const D3DXMATRIX& GetMatrixDefault() const { return m_mtrxDefault; }
  void SetPositionDefault(const D3DXVECTOR3& position);
  void SetScaleDefault(const D3DXVECTOR3& scale);
  void SetTargetDefault(const D3DXVECTOR3& target);
  void SetRotationDefault(const D3DXQUATERNION& rotation);
  // The default matrix, and the position, scale and rotation taken from it.
  void SetMatrixDefault(const D3DXMATRIX& matrix);
  // SetMatrixDefault (object), then the default target is the target matrix's
  // translation.
  void SetDefaultForPosRotScaleTarget(const D3DXMATRIX& object, const D3DXMATRIX& target);

  // Matrices put before (PRE) and after (POST) the object's transform. The
  // caller's matrix is read at every animation and stays the caller's; a null
  // pointer puts the object's own identity back.
  void SetForeignPREMatrix(D3DXMATRIX* matrix);
  void SetForeignPOSTMatrix(D3DXMATRIX* matrix);
  D3DXMATRIX* GetForeignPREMatrix() const { return m_pForeignPRE; }
  D3DXMATRIX* GetForeignPOSTMatrix() const { return m_pForeignPOST; }

  // Animates this object and its subtree at time (DFS with the identity); 0.
  int Animate(int time);
  // Animates this object and its subtree; m comes in as the father's
  // accumulated matrix and is changed.
  void DFS(int time, D3DXMATRIX& m);
  // m becomes this object's local transform at time x m; 0.
  int GetTransformMatrixOfObject(int time, D3DXMATRIX* m);

  // Results of the last animation.
  D3DXMATRIX& GetRenderMatrix() { return m_mtrxRender; }
  const D3DXMATRIX& GetWorldMatrix() const { return m_mtrxWorld; }
  const D3DXMATRIX& GetInverseRenderMatrix() const { return m_mtrxInverseRender; }
  // Skinning draws a skinned mesh in world space: it replaces both matrices.
  void SetRenderMatrix(const D3DXMATRIX& matrix) { m_mtrxRender = matrix; }
  void SetWorldMatrix(const D3DXMATRIX& matrix) { m_mtrxWorld = matrix; }
  // The components of the last evaluated transform; cameras and lights are
  // placed by the current position and target.
  const D3DXVECTOR3& GetCurrentPosition() const { return m_vPosition; }
  const D3DXVECTOR3& GetCurrentScale() const { return m_vScale; }
  const D3DXQUATERNION& GetCurrentRotation() const { return m_qRotation; }
  const D3DXVECTOR3& GetCurrentTarget() const { return m_vTarget; }

  // What the scene file says about the object: the node ids that link the
  // hierarchy and find bones, the matrix relative to the father, and the
  // world matrix those file matrices give.
  void SetNodeID(short id) { m_sNodeID = id; }
  short GetNodeID() const { return m_sNodeID; }
  void SetParentID(short id) { m_sParentID = id; }
  short GetParentID() const { return m_sParentID; }
  void SetFileMatrix(const D3DXMATRIX& matrix) { m_mtrxFile = matrix; }
  const D3DXMATRIX& GetFileMatrix() const { return m_mtrxFile; }
  void SetFileWorldMatrix(const D3DXMATRIX& matrix) { m_mtrxFileWorld = matrix; }
  const D3DXMATRIX& GetFileWorldMatrix() const { return m_mtrxFileWorld; }

  // Skinning: the world matrix at scene time 0 (with its inverse, which this
  // sets too) and the bone's skin matrix of the current frame.
  void SetBindMatrix(const D3DXMATRIX& matrix);
  const D3DXMATRIX& GetBindMatrix() const { return m_mtrxBind; }
  const D3DXMATRIX& GetInverseBindMatrix() const { return m_mtrxInverseBind; }
  void SetSkinMatrix(const D3DXMATRIX& matrix) { m_mtrxSkin = matrix; }
  const D3DXMATRIX& GetSkinMatrix() const { return m_mtrxSkin; }

  // Keys, added in ascending time order. Each returns 0, or 1 when the track
  // exists with another kind (nothing is added then).
  int AddPositionKeyLinear(const int& time, const D3DXVECTOR3& position);
  int AddScaleKeyLinear(const int& time, const D3DXVECTOR3& scale);
  int AddTargetKeyLinear(const int& time, const D3DXVECTOR3& target);
  int AddRotationKeyLinear(const int& time, const D3DXQUATERNION& rotation);
  // The rotation relative to the last key's: q becomes the last key's rotation
  // followed by q (the first key is stored as given).
  int AddRotationKeyLinearAddToLast(const int& time, D3DXQUATERNION& rotation);

  int AddPositionKeyOverhauser(const int& time, const D3DXVECTOR3& position);
  int AddScaleKeyOverhauser(const int& time, const D3DXVECTOR3& scale);
  int AddTargetKeyOverhauser(const int& time, const D3DXVECTOR3& target);
  int AddRotationKeyOverhauser(const int& time, const D3DXQUATERNION& rotation);

  // Control points are absolute values.
  int AddPositionKeyBezier(const int& time, const D3DXVECTOR3& position, const D3DXVECTOR3& in, const D3DXVECTOR3& out);
  int AddScaleKeyBezier(const int& time, const D3DXVECTOR3& scale, const D3DXVECTOR3& in, const D3DXVECTOR3& out);
  int AddTargetKeyBezier(const int& time, const D3DXVECTOR3& target, const D3DXVECTOR3& in, const D3DXVECTOR3& out);
  int AddRotationKeyBezier(const int& time, const D3DXQUATERNION& rotation, const D3DXQUATERNION& in,
                           const D3DXQUATERNION& out);

  int AddPositionKeyTCB(const int& time, const D3DXVECTOR3& position, float tension, float continuity, float bias,
                        float easeFrom, float easeTo);
  int AddScaleKeyTCB(const int& time, const D3DXVECTOR3& scale, float tension, float continuity, float bias,
                     float easeFrom, float easeTo);
  int AddTargetKeyTCB(const int& time, const D3DXVECTOR3& target, float tension, float continuity, float bias,
                      float easeFrom, float easeTo);
  int AddRotationKeyTCB(const int& time, const D3DXQUATERNION& rotation, float tension, float continuity, float bias,
                        float easeFrom, float easeTo);
  int AddRotationKeyTCBAddToLast(const int& time, D3DXQUATERNION& rotation, float tension, float continuity, float bias,
                                 float easeFrom, float easeTo);

  bool HasPositionTrack() const { return m_bHasPositionTrack; }
  bool HasScaleTrack() const { return m_bHasScaleTrack; }
  bool HasRotationTrack() const { return m_bHasRotationTrack; }
  bool HasTargetTrack() const { return m_bHasTargetTrack; }
  int GetPositionTrackKind() const { return m_iPositionTrackKind; }
  int GetRotationTrackKind() const { return m_iRotationTrackKind; }
  int GetScaleTrackKind() const { return m_iScaleTrackKind; }
  int GetTargetTrackKind() const { return m_iTargetTrackKind; }

 protected:
  // A track of vectors or quaternions, created with its first key.
  template <class T>
  using Track = qvcommon::CInterpolate<T>;

  bool m_bDefaultsChanged = false;
  int m_iObjectType = 0;  // 1 for meshes, 0 for everything else
  char m_szName[30] = {};
  bool m_bHidden = false;
  D3DXMATRIX m_mtrxRender;
  D3DXMATRIX* m_pForeignPOST;  // the caller's or m_mtrxOwnPOST
  D3DXMATRIX* m_pForeignPRE;   // the caller's or m_mtrxOwnPRE
  D3DXMATRIX m_mtrxDefault;

  D3DXVECTOR3 m_vPosition{0, 0, 0};
  D3DXVECTOR3 m_vPositionDefault{0, 0, 0};
  bool m_bHasPositionTrack = false;
  D3DXVECTOR3 m_vScale{1, 1, 1};
  D3DXVECTOR3 m_vScaleDefault{1, 1, 1};
  bool m_bHasScaleTrack = false;
  D3DXQUATERNION m_qRotation{0, 0, 0, 1};
  D3DXQUATERNION m_qRotationDefault{0, 0, 0, 1};
  bool m_bHasRotationTrack = false;
  D3DXVECTOR3 m_vTarget{0, 0, 1};
  D3DXVECTOR3 m_vTargetDefault{0, 0, 1};
  bool m_bHasTargetTrack = false;

  Track<D3DXVECTOR3>* m_pPositionTrack = nullptr;
  Track<D3DXQUATERNION>* m_pRotationTrack = nullptr;
  Track<D3DXVECTOR3>* m_pScaleTrack = nullptr;
  Track<D3DXVECTOR3>* m_pTargetTrack = nullptr;
  int m_iPositionTrackKind = QV_TRACK_NONE;
  int m_iRotationTrackKind = QV_TRACK_NONE;
  int m_iScaleTrackKind = QV_TRACK_NONE;
  int m_iTargetTrackKind = QV_TRACK_NONE;

  CObject* m_pFather = nullptr;
  std::vector<CObject*> m_vChildren;
  short m_sNodeID = (short)0xFEFE;  // a value no scene file uses
  short m_sParentID = -1;

  D3DXMATRIX m_mtrxFile;
  D3DXMATRIX m_mtrxFileWorld;
  D3DXMATRIX m_mtrxWorld;
  D3DXMATRIX m_mtrxInverseRender;
  D3DXMATRIX m_mtrxBind;
  D3DXMATRIX m_mtrxInverseBind;
  D3DXMATRIX m_mtrxSkin;

 private:
  template <class T, template <class> class Kind, class... Args>
  static int AddKey(Track<T>*& track, int& kind, bool& hasTrack, int wanted, const int& time, const Args&... args);
  template <class T>
  static void Evaluate(Track<T>* track, int time, const T& fallback, T* out);
  // rotation becomes the last key's rotation followed by rotation; 1 when the
  // rotation track has another kind.
  int ComposeWithLastRotation(D3DXQUATERNION& rotation, int kind) const;

  // The identities the foreign pointers start with. Animation skips the
  // product with them, so writing into one through a getter changes nothing:
  // a matrix of the caller's own is installed with SetForeign...Matrix.
  D3DXMATRIX m_mtrxOwnPRE;
  D3DXMATRIX m_mtrxOwnPOST;
};

}  // namespace qvengine
