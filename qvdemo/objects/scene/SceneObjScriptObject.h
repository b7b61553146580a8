// "SceneObj": takes hold of a mesh or camera of a "Scene" object by name and
// puts a transform of its own (position, scale, rotation, held in data
// members the script can fade) in front of the object's animated transform.
#pragma once

#include "platform/d3dxmath/d3dx9math.h"
#include "qvdemo/script/ScriptObject.h"

namespace qvengine {
class CObject;
class CScene;
}  // namespace qvengine

class CSceneObjScriptObject : public CScriptObject {
 public:
  explicit CSceneObjScriptObject(int iTypeId);
  ~CSceneObjScriptObject() override;

  // "get <arg> from <obj>": selects the object of that name in the scene.
  virtual void FuncGet();
  // Brings the data members into the selected object; 0.
  virtual int ApplyTransform(void* p);

  // The selected object, or null before a successful "get" and once the
  // scene it came from has loaded another file (the object is gone then).
  qvengine::CObject* Selected() const;
  const D3DXMATRIX& Transform() const { return m_mtrxTransform; }

  D3DXVECTOR3 m_vPosition{0, 0, 0};
  D3DXVECTOR3 m_vScale{1, 1, 1};
  D3DXQUATERNION m_qRotation{0, 0, 0, 1};
  D3DXVECTOR3 m_vRotAxis{0, 0, 1};
  float m_fRotAngle = 0;  // degrees

 protected:
  // The scene named by the second argument of "get" (null, with error 15,
  // for an object that is not a "Scene"), after the name in the first.
  qvengine::CScene* ReadGetArguments(const char** name);
  // Makes the object the selected one: its PRE matrix becomes this object's
  // transform, its POST matrix the identity.
  void Select(qvengine::CObject* object, qvengine::CScene* scene);
  // Reports an object the scene lacks.
  static void NotFound(const char* format, const char* name);
  void RebuildTransform();
  // The rotation of the axis and angle members.
  D3DXQUATERNION AxisAngleRotation() const;
  // pfn(block) now when the call acts at once, else at the call's time.
  void ActOrSchedule(int (CSceneObjScriptObject::*pfn)(void*), void* block);

 private:
  void FuncSetPosition();
  void FuncSetScale();
  void FuncSetRotation();
  void FuncChangeTransform();
  int SetPositionEvent(void* p);
  int SetScaleEvent(void* p);
  int SetRotationEvent(void* p);

  qvengine::CObject* m_pSelected = nullptr;
  qvengine::CScene* m_pScene = nullptr;
  unsigned m_uiSceneLoad = 0;
  D3DXMATRIX m_mtrxTransform;
};

// The angle members are degrees; this is pi / 180 with pi taken as 3.141592654.
constexpr float kQVDegree = 0.017453292522222223f;
