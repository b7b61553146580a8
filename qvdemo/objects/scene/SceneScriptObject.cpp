// "Scene" objects.
#include "qvdemo/objects/scene/SceneScriptObject.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/objects/scene/FiniteArguments.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/ScriptText.h"
#include "qvfw/effects/common/DemoTime.h"

using namespace qvcommon;
using qvengine::CScene;

namespace {
TScriptObjectFactory<CSceneScriptObject> g_SceneFactory("Scene", 50);
}

// The scene is owned by m_pScene. m_pRenderable is a second, non-owning pointer to the same scene
// and is valid as long as this object lives.
CSceneScriptObject::CSceneScriptObject(int iTypeId) : IRenderableScriptObject(iTypeId), m_pScene(new CScene) {
  m_pRenderable = m_pScene.get();
  m_ucLayer = 128;
  RegisterFunction(&CSceneScriptObject::FuncShow, "show");
  RegisterFunction(&CSceneScriptObject::FuncHide, "hide");
  RegisterFunction(&CSceneScriptObject::FuncLoad3dd, "load3dd <arg>");
  // Takes its argument off the instruction and does nothing else.
  RegisterFunction(&CSceneScriptObject::FuncSetupSkinnedModel, "setupskinnedmodel3ds <arg>");
  // These three functions are accepted for scripts but take no arguments and do nothing.
  RegisterFunction(&CSceneScriptObject::FuncNothing, "setupmodel3ds");
  RegisterFunction(&CSceneScriptObject::FuncNothing, "setupcameras3ds");
  RegisterFunction(&CSceneScriptObject::FuncNothing, "setuplights3ds");
  RegisterFunction(&CSceneScriptObject::FuncAddViewPort, "addviewport <arg> <arg> <arg> <arg> <arg>");
  RegisterFunction(&CSceneScriptObject::FuncChangeViewPort, "changeviewport <arg> <arg> <arg> <arg> <arg> <arg>");
  RegisterFunction(&CSceneScriptObject::FuncReplace, "replace <arg> with <arg>");
  RegisterFunction(&CSceneScriptObject::FuncNewFov, "newfov is <arg>");
  RegisterFunction(&CSceneScriptObject::FuncChangeFov, "changefov for <arg> ms");
  RegisterFunction(&CSceneScriptObject::FuncAddScaleKey, "addscalekey at <arg> with <arg> <arg> <arg>");
  RegisterFunction(&CSceneScriptObject::FuncAddPosKey, "addposkey at <arg> with <arg> <arg> <arg>");
  // These members point into the scene, so script writes go straight to it. "fov" is the
  // exception: it is held here in m_fFov and reaches the scene only through ApplyFov.
  RegisterDataMember(&m_pScene->m_bCastShadows, Q3_BOOL, "castshadows");
  RegisterDataMember(&m_pScene->m_bLightsOn, Q3_BOOL, "light");
  RegisterDataMember(&m_pScene->m_iCamera, Q3_INT, "camera");
  RegisterDataMember(&m_fFov, Q3_FLT, "fov");
  RegisterDataMember(&m_pScene->m_fVelocity, Q3_FLT, "velocity");
  RegisterDataMember(&m_pScene->m_iCurrentTime, Q3_INT, "time");
  RegisterDataMember(&m_pScene->m_iLastTime, Q3_INT, "lasttime");
  RegisterDataMember(&m_pScene->m_fAspect, Q3_FLT, "aspect");
  RegisterDataMember(&m_pScene->m_bWireframe, Q3_BOOL, "wireframe");
}

CSceneScriptObject::~CSceneScriptObject() = default;

// The base runs first; then a null object or one whose type id is not 7 sets an error.
void CSceneScriptObject::Provide(CScriptObject* pObject) {
  IRenderableScriptObject::Provide(pObject);
  if (!pObject || pObject->m_iTypeId != 7) {
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    _QVSetErrorPos("SceneScriptObject", 475);
  }
}

// Hiding first means a second "show" does not start a second render event.
void CSceneScriptObject::FuncShow() {
  FuncHide();
  // The projection is set first, in the frame the scene starts to draw.
  QVScheduleOnce(this, QVAsEvent(&CSceneScriptObject::ApplyFov), &m_fFov);
  // The render event gets the address of g_iDemoTime, so each call reads the demo time current
  // then.
  m_iRenderEvent = QVStartEvent(this, QVAsEvent(&CSceneScriptObject::RenderEvent), &g_iDemoTime);
}

void CSceneScriptObject::FuncHide() {
  // -1 marks that no render event is running, so hiding twice does nothing.
  if (m_iRenderEvent == -1) return;
  QVStopEvent(this, m_iRenderEvent);
  m_iRenderEvent = -1;
}

int CSceneScriptObject::RenderEvent(void* p) { return m_pScene->Render(p); }

int CSceneScriptObject::ApplyFov(void* p) { return m_pScene->SetFOV(*static_cast<float*>(p)); }

void CSceneScriptObject::FuncLoad3dd() {
  // A missing name sets an error. Loader failures, by contrast, are never reported back to the
  // script.
  const char* name = QVArgText(GetVM()->GetInstructionData());
  if (!name) {
    QVSetLastError(QV_ERR_EMPTY_STRING);
    _QVSetErrorPos("SceneScriptObject", 84);
    return;
  }
  // The loader prints and clears its own failures: the script goes on.
  m_pScene->GetSceneFrom3dd(name);
}

void CSceneScriptObject::FuncSetupSkinnedModel() { GetVM()->GetInstructionData(); }

void CSceneScriptObject::FuncNothing() {}

// Fills values[first..5] from the arguments, and entries before first stay 0. "addviewport 10 20
// 30 40 50" gives {0,10,20,30,40,50}, while changeviewport reads all six. A missing or non-numeric
// argument aborts before any block is allocated, with the error position passed in line.
int* CSceneScriptObject::ReadViewPortBlock(int first, int line) {
  int values[6] = {0, 0, 0, 0, 0, 0};
  for (int i = first; i < 6; ++i) {
    const qvscript::_sDataMember* arg = GetVM()->GetInstructionData();
    if (!arg || !ReadArgumentNumber(arg, &values[i])) {
      QVSetLastError(QV_ERR_NULL_POINTER);
      _QVSetErrorPos("SceneScriptObject", line);
      return nullptr;
    }
  }
  // The six ints go into a parameter block, and the pointer to its first int is what the event
  // receives.
  auto* block = NewParamBlock<std::array<int, 6>>();
  std::copy(values, values + 6, block->begin());
  return block->data();
}

void CSceneScriptObject::FuncAddViewPort() {
  if (int* block = ReadViewPortBlock(1, 197))
    QVActOrSchedule(this, &CSceneScriptObject::AddViewPortEvent, static_cast<void*>(block));
}

void CSceneScriptObject::FuncChangeViewPort() {
  if (int* block = ReadViewPortBlock(0, 265))
    QVActOrSchedule(this, &CSceneScriptObject::ChangeViewPortEvent, static_cast<void*>(block));
}

// The scene's result is passed through as the event's result.
int CSceneScriptObject::AddViewPortEvent(void* p) { return m_pScene->AddNewViewPort(p); }

// An index that is not a viewport changes nothing.
int CSceneScriptObject::ChangeViewPortEvent(void* p) {
  m_pScene->ChangeViewPort(p);
  return 0;
}

// Both names are read before the check; a nonzero result from the scene is reported with both
// names.
void CSceneScriptObject::FuncReplace() {
  const char* a = QVArgText(GetVM()->GetInstructionData());
  const char* b = QVArgText(GetVM()->GetInstructionData());
  if (!a || !b) {
    QVSetLastError(QV_ERR_NULL_POINTER);
    _QVSetErrorPos("SceneScriptObject", 124);
    return;
  }
  if (m_pScene->ReplaceMeshWithMesh(a, b) != 0) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Could not replace '%s' with '%s'", a, b);
  }
}

// Accepts a float, an int or text. Text goes through atof, so text that is not a number reads as 0
// and then faces the IsUsableFOV check.
void CSceneScriptObject::FuncNewFov() {
  const qvscript::_sDataMember* arg = GetVM()->GetInstructionData();
  float value = 0;
  if (arg && arg->iType == Q3_FLT)
    value = *static_cast<const float*>(arg->pAddress);
  else if (arg && arg->iType == Q3_INT)
    value = static_cast<float>(*static_cast<const int*>(arg->pAddress));
  else if (arg && arg->iType == Q3_ARG)
    value = static_cast<float>(std::atof(static_cast<const char*>(arg->pAddress)));
  else {
    // Only logged: the last error is not set here.
    QVErrorLog("VM: FuncSetFOV failed. Invalid param.");
    return;
  }
  if (!CScene::IsUsableFOV(value)) {
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    QVSetAdditionalErrorInformation(
        "ERROR: newfov: a field of view of %g radians makes no picture; it must lie between 0 and pi",
        static_cast<double>(value));
    return;
  }
  // The value travels in its own block, so newfov leaves the "fov" member m_fFov unchanged.
  float* block = NewParamBlock<float>(value);
  QVActOrSchedule(this, &CSceneScriptObject::ApplyFov, static_cast<void*>(block));
}

void CSceneScriptObject::FuncChangeFov() {
  const qvscript::_sDataMember* arg = GetVM()->GetInstructionData();
  // The argument has already been taken off the instruction when this check refuses instant
  // execution.
  if (QVActsNow(this)) {
    QVErrorLog("VM:FuncChangeFov failed. No instant execution supported.");
    return;
  }
  int duration = 0;
  if (arg && arg->iType == Q3_INT)
    duration = *static_cast<const int*>(arg->pAddress);
  else if (arg && arg->iType == Q3_ARG)
    duration = std::atoi(static_cast<const char*>(arg->pAddress));
  else {
    QVErrorLog("VM: ERROR: FuncChangeFov failed. Invalid param.");
    return;
  }
  // ApplyFov gets the address of m_fFov, so each application reads the member as it is then.
  QVTimedApply(this, QVAsEvent(&CSceneScriptObject::ApplyFov), duration, &m_fFov);
}

// All four arguments are taken first, so none is left behind when one is missing. Then the time is
// read as an int and the vector as three floats; the chain stops at the first failure.
bool CSceneScriptObject::ReadKey(int* time, D3DXVECTOR3* v) {
  CVM* vm = GetVM();
  const qvscript::_sDataMember* args[4] = {vm->GetInstructionData(), vm->GetInstructionData(), vm->GetInstructionData(),
                                           vm->GetInstructionData()};
  // A key with an argument missing is not added.
  for (const qvscript::_sDataMember* arg : args)
    if (!arg) return false;
  return ReadArgumentNumber(args[0], time) && ReadArgumentFloat(args[1], &v->x) && ReadArgumentFloat(args[2], &v->y) &&
         ReadArgumentFloat(args[3], &v->z);
}

// The key is added only when all four arguments read and the scale is finite.
void CSceneScriptObject::FuncAddScaleKey() {
  int time = 0;
  D3DXVECTOR3 v;
  if (ReadKey(&time, &v) && QVFiniteArgument("addscalekey", "scale", v)) m_pScene->AddGlobalScaleKey(time, v);
}

void CSceneScriptObject::FuncAddPosKey() {
  int time = 0;
  D3DXVECTOR3 v;
  if (ReadKey(&time, &v) && QVFiniteArgument("addposkey", "position", v)) m_pScene->AddGlobalPosKey(time, v);
}
