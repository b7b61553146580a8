// "PSys" objects.
#include "qvdemo/objects/effects/PSysScriptObject.h"

#include <cstring>

#include "platform/d3dxmath/d3dx9math.h"
#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/texturemanager.h"
#include "qvfw/effects/common/DemoTime.h"

using namespace qvcommon;
using namespace qvcore;
using qvengine::g_pTextureManager;

namespace {
TScriptObjectFactory<CPSysScriptObject> g_PSysFactory("PSys", 47802);

// Position, diffuse colour and one texture coordinate per vertex; the same format is given to the
// buffer and to QVSetFVF in Draw.
constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Six vertices per particle, two triangles in a triangle list, so the buffer holds every particle
// the system can have.
constexpr UINT kBufferBytes = CParticleSystem::kCapacity * 6 * sizeof(QVParticleVertex);
}  // namespace

// The script data members point straight into the particle system's fields, so a script assignment
// changes the simulation with no copying step.
CPSysScriptObject::CPSysScriptObject(int iTypeId)
    : CScriptObject(iTypeId),
      m_pSystem(new CParticleSystem),
      m_pVertices(new QVParticleVertex[CParticleSystem::kCapacity * 6]) {
  CParticleSystem& s = *m_pSystem;
  RegisterDataMember(&s.m_fRate, Q3_FLT, "pps");
  RegisterDataMember(&s.m_fAttraction, Q3_FLT, "attraction");
  RegisterDataMember(&s.m_fStartSize, Q3_FLT, "startsize");
  RegisterDataMember(&s.m_fEndSize, Q3_FLT, "endsize");
  RegisterDataMember(&s.m_fStartAlpha, Q3_FLT, "startalpha");
  RegisterDataMember(&s.m_fEndAlpha, Q3_FLT, "endalpha");
  RegisterDataMember(&s.m_fSpeed, Q3_FLT, "speed");
  RegisterDataMember(&s.m_fGravityX, Q3_FLT, "gx");
  RegisterDataMember(&s.m_fGravityY, Q3_FLT, "gy");
  RegisterDataMember(&s.m_fGravityZ, Q3_FLT, "gz");
  RegisterDataMember(&s.m_fCentreX, Q3_FLT, "x");
  RegisterDataMember(&s.m_fCentreY, Q3_FLT, "y");
  RegisterDataMember(&s.m_fCentreZ, Q3_FLT, "z");
  RegisterDataMember(&s.m_fSpeedH, Q3_FLT, "ash");
  RegisterDataMember(&s.m_fSpeedV, Q3_FLT, "asv");
  RegisterDataMember(&s.m_fSpeedD, Q3_FLT, "asd");
  RegisterDataMember(&s.m_fRadius, Q3_FLT, "asradius");
  RegisterFunction(&CPSysScriptObject::FuncShow, "show");
  RegisterFunction(&CPSysScriptObject::FuncHide, "hide");
  RegisterFunction(&CPSysScriptObject::FuncTexture, "texture <arg>");
  // A dynamic, write-only buffer lets Draw refill it each frame with a discarding lock. Draw and
  // the destructor both test it for null.
  m_pVertexBuffer = QVCreateVertexBuffer(kBufferBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kFVF, D3DPOOL_DEFAULT);
}

CPSysScriptObject::~CPSysScriptObject() {
  if (m_pVertexBuffer) m_pVertexBuffer->Release();
}

void CPSysScriptObject::FuncShow() {
  // The clock is reset when the object is shown. Otherwise m_fLastTime, still 0, would make the
  // first frame step by the whole demo time so far: 12 s for a show at 12000 ms.
  QVScheduleOnce(this, QVAsEvent(&CPSysScriptObject::ResetClock), nullptr);
  // FuncHide stops this event by the id kept here.
  m_iRenderEvent = QVStartEvent(this, QVAsEvent(&CPSysScriptObject::Frame), nullptr);
}

void CPSysScriptObject::FuncHide() {
  if (m_iRenderEvent >= 0) QVStopEvent(this, m_iRenderEvent);
}

int CPSysScriptObject::ResetClock(void*) {
  // Demo time is in milliseconds, so 12000 becomes 12.0 seconds.
  m_fLastTime = static_cast<float>(g_iDemoTime) * 0.001f;
  m_pSystem->m_fCarry = 0.0f;
  return 0;
}

int CPSysScriptObject::SetTexture(void* p) {
  const char* name = static_cast<const char*>(p);
  // A handle of -1 marks an unknown name. The error is recorded but the handle is kept, and the
  // function still returns 0.
  m_iTexture = g_pTextureManager->GetTextureHandle(name);
  if (m_iTexture == -1) {
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    QVSetAdditionalErrorInformation("Image: Unknown texture '%s' specified!", name);
  }
  return 0;
}

void CPSysScriptObject::FuncTexture() {
  const char* name = QVArgText(GetVM()->GetInstructionData());
  // A missing text argument drops the command.
  if (!name) return;
  if (QVActsNow(this))
    SetTexture(const_cast<char*>(name));
  else
    QVScheduleOnce(this, QVAsEvent(&CPSysScriptObject::SetTexture), NewParamText(name));
}

int CPSysScriptObject::Frame(void*) {
  const float now = static_cast<float>(g_iDemoTime) * 0.001f;
  float dt = now - m_fLastTime;
  // When demo time has moved backwards, the step is 0 instead of negative. m_fLastTime still takes
  // the new time, so the next frame measures from there.
  if (dt < 0.0f) dt = 0.0f;
  m_fLastTime = now;
  m_pSystem->Step(dt);
  Draw();
  return 0;
}

void CPSysScriptObject::Draw() {
  D3DXMATRIX world, view, projection;
  D3DXMatrixIdentity(&world);
  // The camera is fixed 30 units in front of the origin, looking at it with y up. The projection
  // is fixed too, with near plane 1 and far plane 200.
  const D3DXVECTOR3 eye(0.0f, 0.0f, -30.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 1.3333334f, 1.0f, 200.0f);
  QVSetTransform(D3DTS_WORLD, world);
  QVSetTransform(D3DTS_VIEW, view);
  QVSetTransform(D3DTS_PROJECTION, projection);

  QVSetRenderState(D3DRS_LIGHTING, FALSE);
  // Depth test and depth writes are off and blending is ONE plus ONE. Particles add onto what lies
  // below in any order and never hide one another.
  QVSetRenderState(D3DRS_ZENABLE, FALSE);
  QVSetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  QVSetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // Colour is the vertex diffuse times the texture, and alpha is the diffuse alone. Stage 1 is
  // disabled so no later stage alters the result.
  QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  QVSetTextureStateSent(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
  QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  QVSetTextureStateSent(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  QVSetTextureState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  QVSetTextureState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  g_pTextureManager->SetTexture(0, m_iTexture);

  void* data = nullptr;
  // Offset and size 0 lock the whole buffer; the discard flag drops the previous frame's contents.
  if (m_pVertexBuffer && SUCCEEDED(m_pVertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD))) {
    const int live = m_pSystem->FillVertices(static_cast<QVParticleVertex*>(data));
    m_pVertexBuffer->Unlock();
    QVSetVertexBuffer(0, m_pVertexBuffer, sizeof(QVParticleVertex));
    QVSetFVF(kFVF);
    QVUpdateStates();
    // FillVertices returns the live particle count, and each particle gives two triangles: 50
    // particles draw 100 primitives, and 0 draws nothing.
    if (live > 0) QVDrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(2 * live));
  }

  // Depth and lighting are switched back on and blending off for whatever renders next; culling
  // stays off.
  QVSetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  QVSetRenderState(D3DRS_ZENABLE, TRUE);
  QVSetRenderState(D3DRS_LIGHTING, TRUE);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  QVSetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  g_pTextureManager->ResetStage(0);
}
