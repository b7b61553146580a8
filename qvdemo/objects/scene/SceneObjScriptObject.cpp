// "SceneObj" objects, and what "TargetCam" and "Light" share with them.
#include "qvdemo/objects/scene/SceneObjScriptObject.h"

#include <strings.h>

#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/objects/scene/FiniteArguments.h"
#include "qvdemo/objects/scene/SceneScriptObject.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/scene/CameraManager.h"
#include "qvengine/scene/ComplexModel.h"
#include "qvengine/scene/Mesh.h"

using namespace qvcommon;
using namespace qvengine;

namespace {
TScriptObjectFactory<CSceneObjScriptObject> g_SceneObjFactory("SceneObj", 11);
}

CSceneObjScriptObject::CSceneObjScriptObject(int iTypeId) : CScriptObject(iTypeId) {
  // An identity transform matches the default members (position 0, scale 1, no rotation), so a
  // fresh "get" does not move the object.
  D3DXMatrixIdentity(&m_mtrxTransform);
  m_ucLayer = 255;
  // "pos" and "posx"/"posy"/"posz" point at the same storage, so setting either form changes the
  // same floats; the same holds for "scal" and "rot".
  RegisterDataMember(&m_vPosition, Q3_V3, "pos");
  RegisterDataMember(&m_vPosition.x, Q3_FLT, "posx");
  RegisterDataMember(&m_vPosition.y, Q3_FLT, "posy");
  RegisterDataMember(&m_vPosition.z, Q3_FLT, "posz");
  RegisterDataMember(&m_vScale, Q3_V3, "scal");
  RegisterDataMember(&m_vScale.x, Q3_FLT, "scalx");
  RegisterDataMember(&m_vScale.y, Q3_FLT, "scaly");
  RegisterDataMember(&m_vScale.z, Q3_FLT, "scalz");
  // The axis and "rotangle" reach the transform only through ApplyTransform; setrotation does not
  // write them.
  RegisterDataMember(&m_vRotAxis, Q3_V3, "rot");
  RegisterDataMember(&m_vRotAxis.x, Q3_FLT, "rotx");
  RegisterDataMember(&m_vRotAxis.y, Q3_FLT, "roty");
  RegisterDataMember(&m_vRotAxis.z, Q3_FLT, "rotz");
  RegisterDataMember(&m_fRotAngle, Q3_FLT, "rotangle");
  RegisterFunction(&CSceneObjScriptObject::FuncGet, "get <arg> from <obj>");
  RegisterFunction(&CSceneObjScriptObject::FuncSetPosition, "setposition to <v3>");
  RegisterFunction(&CSceneObjScriptObject::FuncSetScale, "setscale to <v3>");
  RegisterFunction(&CSceneObjScriptObject::FuncSetRotation, "setrotation to axis <v3> angle <flt>");
  RegisterFunction(&CSceneObjScriptObject::FuncChangeTransform, "changetransform for <int> ms");
}

CSceneObjScriptObject::~CSceneObjScriptObject() = default;

// m_pSelected is tested first because m_pScene is null until the first Select. A load count that
// differs from the one taken at Select means the scene has loaded another file and the pointer may
// no longer hold.
CObject* CSceneObjScriptObject::Selected() const {
  if (!m_pSelected || m_pScene->LoadCount() != m_uiSceneLoad) return nullptr;
  return m_pSelected;
}

// Both arguments are taken in the order of "get <arg> from <obj>" before either is checked.
CScene* CSceneObjScriptObject::ReadGetArguments(const char** name) {
  CVM* vm = GetVM();
  *name = QVArgText(vm->GetInstructionData());
  auto* sceneObject = dynamic_cast<CSceneScriptObject*>(QVArgObject(vm->GetInstructionData()));
  // A missing name returns null without this method setting an error of its own.
  if (!*name) return nullptr;
  // dynamic_cast gives null for any object that is not a Scene, for example a Light given as the
  // source.
  if (!sceneObject) {
    QVSetLastError(QV_ERR_TYPE_MISMATCH);
    QVSetAdditionalErrorInformation("ERROR: FuncGet failed. '%s' can only be taken from a Scene object", *name);
    return nullptr;
  }
  return sceneObject->GetScene();
}

// The format takes exactly one %s, filled with the name.
void CSceneObjScriptObject::NotFound(const char* format, const char* name) {
  QVSetLastError(QV_ERR_SPECIFIC);
  QVSetAdditionalErrorInformation(format, name);
}

// The object keeps a pointer to m_mtrxTransform, so each later rebuild shows at the next draw
// without touching the object again. The recorded load count is what Selected() checks against.
void CSceneObjScriptObject::Select(CObject* object, CScene* scene) {
  m_pSelected = object;
  m_pScene = scene;
  m_uiSceneLoad = scene->LoadCount();
  object->SetForeignPOSTMatrix(&g_mtrxIdentity);
  object->SetForeignPREMatrix(&m_mtrxTransform);
}

// Meshes of the complex models are searched before cameras, comparing names without regard to
// case, so a mesh shadows a camera of the same name.
void CSceneObjScriptObject::FuncGet() {
  const char* name = nullptr;
  CScene* scene = ReadGetArguments(&name);
  if (!scene) return;
  for (CComplexModel* model : scene->ComplexModels())
    for (CMesh* mesh : model->m_vMeshes)
      if (strcasecmp(mesh->GetObjectName(), name) == 0) return Select(mesh, scene);
  for (int handle : scene->CameraList()) {
    // A handle the camera manager does not know, or a missing manager, is skipped.
    CCamera* camera = g_pCameraManager ? g_pCameraManager->GetCamera(handle) : nullptr;
    if (camera && strcasecmp(camera->GetObjectName(), name) == 0) return Select(camera, scene);
  }
  NotFound("ERROR: FuncGet failed. Could not get object '%s'", name);
}

// The angle is in degrees, so 90 becomes about 1.5708 radians.
D3DXQUATERNION CSceneObjScriptObject::AxisAngleRotation() const {
  D3DXQUATERNION q;
  D3DXQuaternionRotationAxis(&q, &m_vRotAxis, m_fRotAngle * kQVDegree);
  return q;
}

// D3DX multiplies row vectors, so a point is scaled, then rotated, then moved. With scale 2, no
// rotation and position (1,0,0), the point (1,0,0) ends at (3,0,0).
void CSceneObjScriptObject::RebuildTransform() {
  D3DXMATRIX s, r, t;
  D3DXMatrixScaling(&s, m_vScale.x, m_vScale.y, m_vScale.z);
  D3DXMatrixRotationQuaternion(&r, &m_qRotation);
  D3DXMatrixTranslation(&t, m_vPosition.x, m_vPosition.y, m_vPosition.z);
  m_mtrxTransform = s * r * t;
}

// The quaternion is rebuilt from the axis and angle members, so it replaces any rotation set by
// "setrotation".
int CSceneObjScriptObject::ApplyTransform(void*) {
  m_qRotation = AxisAngleRotation();
  RebuildTransform();
  return 0;
}

void CSceneObjScriptObject::ActOrSchedule(int (CSceneObjScriptObject::*pfn)(void*), void* block) {
  QVActOrSchedule(this, pfn, block);
}

// Before any "get" the setters change the members only: there is no object
// to act on.
void CSceneObjScriptObject::FuncSetPosition() {
  const qvscript::_sDataMember* arg = GetVM()->GetInstructionData();
  if (!arg) return;
  const D3DXVECTOR3 v = *static_cast<const D3DXVECTOR3*>(arg->pAddress);
  if (!QVFiniteArgument("setposition", "position", v)) return;
  // Acting at once sets the object's own default position and leaves the members and transform as
  // they are. A scheduled call instead changes m_vPosition and rebuilds the transform through
  // SetPositionEvent.
  if (QVActsNow(this)) {
    if (CObject* object = Selected()) object->SetPositionDefault(v);
    return;
  }
  QVScheduleOnce(this, QVAsEvent(&CSceneObjScriptObject::SetPositionEvent), NewParamBlock<D3DXVECTOR3>(v));
}

void CSceneObjScriptObject::FuncSetScale() {
  const qvscript::_sDataMember* arg = GetVM()->GetInstructionData();
  if (!arg) return;
  const D3DXVECTOR3 v = *static_cast<const D3DXVECTOR3*>(arg->pAddress);
  if (!QVFiniteArgument("setscale", "scale", v)) return;
  if (QVActsNow(this)) {
    if (CObject* object = Selected()) object->SetScaleDefault(v);
    return;
  }
  QVScheduleOnce(this, QVAsEvent(&CSceneObjScriptObject::SetScaleEvent), NewParamBlock<D3DXVECTOR3>(v));
}

void CSceneObjScriptObject::FuncSetRotation() {
  CVM* vm = GetVM();
  const qvscript::_sDataMember* axisArg = vm->GetInstructionData();
  // The axis is read first and the angle second, matching the order of the function's pattern.
  const qvscript::_sDataMember* angleArg = vm->GetInstructionData();
  if (!axisArg || !angleArg) return;
  const D3DXVECTOR3 axis = *static_cast<const D3DXVECTOR3*>(axisArg->pAddress);
  const float angle = *static_cast<const float*>(angleArg->pAddress);
  if (!QVFiniteArgument("setrotation", "axis", axis) || !QVFiniteArgument("setrotation", "angle", angle)) return;
  D3DXQUATERNION q;
  // The quaternion is built at call time from the arguments, so the rot and rotangle members stay
  // unchanged.
  D3DXQuaternionRotationAxis(&q, &axis, angle * kQVDegree);
  ActOrSchedule(&CSceneObjScriptObject::SetRotationEvent, NewParamBlock<D3DXQUATERNION>(q));
}

void CSceneObjScriptObject::FuncChangeTransform() {
  const qvscript::_sDataMember* arg = GetVM()->GetInstructionData();
  if (!arg) return;
  // The duration is the int argument. ApplyTransform ignores its parameter, so null is passed.
  QVTimedApply(this, QVAsEvent(&CSceneObjScriptObject::ApplyTransform), *static_cast<const int*>(arg->pAddress),
               nullptr);
}

// The scheduled setters copy their block into the member and rebuild the transform right away.
int CSceneObjScriptObject::SetPositionEvent(void* p) {
  m_vPosition = *static_cast<D3DXVECTOR3*>(p);
  RebuildTransform();
  return 0;
}

int CSceneObjScriptObject::SetScaleEvent(void* p) {
  m_vScale = *static_cast<D3DXVECTOR3*>(p);
  RebuildTransform();
  return 0;
}

int CSceneObjScriptObject::SetRotationEvent(void* p) {
  m_qRotation = *static_cast<D3DXQUATERNION*>(p);
  RebuildTransform();
  return 0;
}
