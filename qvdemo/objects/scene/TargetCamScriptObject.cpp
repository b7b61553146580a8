// "TargetCam" objects.
#include "qvdemo/objects/scene/TargetCamScriptObject.h"

#include <strings.h>

#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/objects/scene/FiniteArguments.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvengine/scene/CameraManager.h"
#include "qvengine/scene/scene.h"

using namespace qvengine;

namespace {
TScriptObjectFactory<CTargetCamScriptObject> g_TargetCamFactory("TargetCam", 12);
}

// "targ" and its three component names share the storage of m_vTarget, so a write through "targx"
// changes the x of "targ". None of these writes moves the camera by itself; the value reaches the
// camera only through ApplyTarget.
CTargetCamScriptObject::CTargetCamScriptObject(int iTypeId) : CSceneObjScriptObject(iTypeId) {
  RegisterDataMember(&m_vTarget, Q3_V3, "targ");
  RegisterDataMember(&m_vTarget.x, Q3_FLT, "targx");
  RegisterDataMember(&m_vTarget.y, Q3_FLT, "targy");
  RegisterDataMember(&m_vTarget.z, Q3_FLT, "targz");
  RegisterFunction(&CTargetCamScriptObject::FuncSetTarget, "settarget to <v3>");
}

// ReadGetArguments supplies the scene and the name. Each camera handle of the scene is resolved
// through the global camera manager, and a missing manager or unknown handle is skipped. The first
// camera whose name matches, ignoring case, is selected. If none matches, NotFound reports the
// name.
void CTargetCamScriptObject::FuncGet() {
  const char* name = nullptr;
  CScene* scene = ReadGetArguments(&name);
  if (!scene) return;
  for (int handle : scene->CameraList()) {
    CCamera* camera = g_pCameraManager ? g_pCameraManager->GetCamera(handle) : nullptr;
    if (camera && strcasecmp(camera->GetObjectName(), name) == 0) return Select(camera, scene);
  }
  NotFound("ERROR: FuncGet failed. Could not get targetcam '%s'", name);
}

void CTargetCamScriptObject::ApplyTarget() {
  // Only cameras are selected by this type.
  if (auto* camera = static_cast<CCamera*>(Selected())) camera->SetTargetOffset(m_vTarget);
}

// The target offset is set before the base transform is applied, so each transform pass also
// carries the current m_vTarget, including values written straight to "targ".
int CTargetCamScriptObject::ApplyTransform(void* p) {
  ApplyTarget();
  return CSceneObjScriptObject::ApplyTransform(p);
}

void CTargetCamScriptObject::FuncSetTarget() {
  const qvscript::_sDataMember* arg = GetVM()->GetInstructionData();
  if (!arg) return;
  // The vector is copied out of the instruction data before the check, so the scheduled block
  // holds the value as it was read.
  const D3DXVECTOR3 target = *static_cast<const D3DXVECTOR3*>(arg->pAddress);
  // A non-finite target stops here and nothing is scheduled.
  if (!QVFiniteArgument("settarget", "target", target)) return;
  // The member pointer is cast to the base's event type, so that ActOrSchedule can later run
  // SetTargetEvent with the copied vector as its block.
  ActOrSchedule(static_cast<int (CSceneObjScriptObject::*)(void*)>(&CTargetCamScriptObject::SetTargetEvent),
                NewParamBlock<D3DXVECTOR3>(target));
}

int CTargetCamScriptObject::SetTargetEvent(void* p) {
  // Stored first, so that later ApplyTransform calls apply the same target again.
  m_vTarget = *static_cast<D3DXVECTOR3*>(p);
  ApplyTarget();
  return 0;
}
