// CScene: the scene clock, viewports, lights, global keys and the frame that
// draws every complex model once per viewport.
#include "qvengine/scene/scene.h"

#include <cmath>
#include <cstring>

#include "qvcommon/MemBlock.h"
#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/scene/3ddLoader.h"
#include "qvengine/scene/CameraManager.h"
#include "qvengine/scene/ComplexModel.h"
#include "qvengine/scene/Mesh.h"
#include "qvengine/scene/ShadowManager.h"
#include "qvengine/scene/lightmanager.h"

using namespace qvcommon;

namespace qvengine {

namespace {
// "no cameras specified in scene" is written once per process.
bool g_bNoCameraLogged = false;
// Global keys are given in the units of the scene clock times this.
constexpr int kGlobalTimeScale = 38;
}  // namespace

// The scene starts with one full-screen viewport (depth 0 to 1) whose camera entry is -1.
CScene::CScene() : m_pRenderTarget(qvcore::BackBuffer()) {
  m_vViewPorts.push_back({0, 0, static_cast<unsigned>(qvcore::Width()), static_cast<unsigned>(qvcore::Height()), 0, 1});
  // -1 means the viewport uses the scene's m_iCamera.
  m_vViewPortCameras.push_back(-1);
  D3DXMatrixIdentity(&m_mtrxGlobal);
}

CScene::~CScene() {
  Clear();
  delete m_pGlobalPosTrack;
  delete m_pGlobalScaleTrack;
}

void CScene::Clear() {
  m_vObjectList.clear();
  for (CComplexModel* model : m_vComplexModels) delete model;
  m_vComplexModels.clear();
  m_vCameraList.clear();
  m_vLightList.clear();
  m_pReplaced = m_pReplacing = nullptr;
  // Meshes pointing at m_mtrxGlobal are destroyed with the models above, so nothing keeps that
  // pointer past a load.
  ++m_uiLoadCount;
}

int CScene::GetSceneFrom3dd(const char* fileName) {
  // Clearing first means a load that fails further on leaves the scene empty.
  Clear();
  CMemBlock* loaded = QVLoadFile(fileName, true);
  if (!loaded) {
    QVPrintLastError();
    QVResetLastError();
    return 1;
  }
  // The loaded block is the library's static one: this block takes the
  // bytes over and the library's lets go of them without freeing them.
  CMemBlock block;
  block = *loaded;
  loaded->SetManagedMode(false);
  loaded->Open(nullptr, "memoryblock", 0);
  C3ddLoader loader(*this);
  const int read = loader.Load(block.GetPtr(), static_cast<size_t>(block.GetSize()));
  block.Close();
  if (read < 0) {
    QVPrintLastError();
    QVResetLastError();
    return 1;
  }
  // The loader's own result becomes the result, so a mesh failing to prepare is reported there and
  // not here.
  return loader.Finish();
}

void CScene::SetRenderTarget(qvcore::QVRenderTarget* target) {
  m_pRenderTarget = target;
  m_bHasRenderTarget = target != nullptr;
}

int CScene::Render(void* p) {
  // p must point at an int holding the demo time.
  Render(*static_cast<int*>(p));
  return 0;
}

void CScene::Render(int time) {
  // The clock advances by the demo-time delta times velocity, truncated: last 1000, time 1040,
  // velocity 0.5 adds 20.
  m_iCurrentTime += static_cast<int>(static_cast<float>(time - m_iLastTime) * m_fVelocity);
  m_iLastTime = time;
  qvcore::QVSetRenderTarget(m_pRenderTarget, false);
  qvcore::QVSetRenderState(D3DRS_FILLMODE, m_bWireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
  // Without cameras nothing is drawn; only the render target and fill mode are set.
  if (m_vCameraList.empty()) {
    if (!g_bNoCameraLogged) QVErrorLog("no cameras specified in scene");
    g_bNoCameraLogged = true;
  } else {
    // Passing true empties the shadow light list, so ExecuteLightStates refills it for this frame
    // only.
    RenderLights(m_iCurrentTime, true);
    ApplyGlobalMatrix();
    for (size_t i = 0; i < m_vViewPorts.size(); ++i) RenderViewPort(i);
  }
  // Fill mode goes back to solid even after a wireframe frame, so later drawing is unaffected.
  qvcore::QVSetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}

void CScene::RenderLights(int time, bool resetShadowLights) {
  if (resetShadowLights && g_pShadowManager) g_pShadowManager->ResetShadowLights();
  if (!g_pLightManager) return;
  // Every light goes to requested off, then this scene's lights to on, so lights of other scenes
  // are switched off by the diff in ExecuteLightStates. The last light in the list ends up the
  // active one.
  g_pLightManager->DisableLights();
  if (m_bLightsOn) {
    for (int handle : m_vLightList) {
      g_pLightManager->AnimateLight(time, static_cast<unsigned>(handle));
      g_pLightManager->SetLightState(static_cast<unsigned>(handle), true);
    }
  }
  g_pLightManager->ExecuteLightStates();
}

void CScene::ApplyGlobalMatrix() {
  // With neither key set the matrix keeps its last value and the meshes are not repointed.
  if (!m_bGlobalPosOn && !m_bGlobalScaleOn) return;
  D3DXMatrixIdentity(&m_mtrxGlobal);
  // Global keys run on a scaled clock: scene time 100 reads the tracks at 3800.
  const int t = m_iCurrentTime * kGlobalTimeScale;
  D3DXVECTOR3 v;
  if (m_bGlobalPosOn && m_pGlobalPosTrack) {
    m_pGlobalPosTrack->Interpolate(&v, t);
    // Translation goes in the fourth row and scale on the diagonal; with D3DX row vectors a point
    // is scaled first, then moved.
    m_mtrxGlobal._41 = v.x, m_mtrxGlobal._42 = v.y, m_mtrxGlobal._43 = v.z;
  }
  if (m_bGlobalScaleOn && m_pGlobalScaleTrack) {
    m_pGlobalScaleTrack->Interpolate(&v, t);
    m_mtrxGlobal._11 = v.x, m_mtrxGlobal._22 = v.y, m_mtrxGlobal._33 = v.z;
  }
  // The matrix is the scene's own, and the meshes that point at it are the
  // scene's too: they go with it.
  for (CComplexModel* model : m_vComplexModels)
    for (CMesh* mesh : model->m_vMeshes) mesh->SetForeignPOSTMatrix(&m_mtrxGlobal);
}

void CScene::RenderViewPort(size_t index) {
  int camera = m_vViewPortCameras[index];
  if (camera == -1) camera = m_iCamera;
  // A bad camera index skips only this viewport and logs every frame.
  if (camera < 0 || camera >= static_cast<int>(m_vCameraList.size()) || !g_pCameraManager) {
    QVErrorLog("invalid camera-hdl of scene");
    return;
  }
  g_pCameraManager->SetActiveCam(m_vCameraList[camera]);
  g_pCameraManager->Update(m_iCurrentTime);
  // Shadow meshes are reset before the models draw and shadows are rendered after them, once per
  // viewport.
  if (g_pShadowManager) g_pShadowManager->ResetShadowMeshes();
  for (CComplexModel* model : m_vComplexModels) model->Render(m_iCurrentTime);
  if (m_bCastShadows && g_pShadowManager) g_pShadowManager->RenderShadows();
}

void CScene::RenderWithPresetViewMatrix(int time) {
  // False keeps the shadow light list, and no viewport, camera or shadow pass runs here.
  RenderLights(time, false);
  // The global matrix is computed at the given time while the scene clock is saved and restored,
  // so Render's time stepping is undisturbed.
  const int saved = m_iCurrentTime;
  m_iCurrentTime = time;
  ApplyGlobalMatrix();
  m_iCurrentTime = saved;
  for (CComplexModel* model : m_vComplexModels) model->Render(time);
}

int CScene::SetFOV(float angle) {
  if (!IsUsableFOV(angle) || !IsUsableAspect(m_fAspect)) {
    // The demo sets the lens every frame while it animates it: one line.
    if (!m_bLensRefusalLogged)
      QVErrorLog(
          "Scene: a field of view of %g radians with the aspect ratio %g makes no picture; the projection "
          "stays as it was",
          static_cast<double>(angle), static_cast<double>(m_fAspect));
    m_bLensRefusalLogged = true;
    return 1;
  }
  // Clearing the flag lets the next refused pair be logged again.
  m_bLensRefusalLogged = false;
  const float n = g_fNearClipping, f = g_fFarClipping;
  // h is the cotangent of the half angle: 90 degrees gives h = 1, and aspect 4/3 gives _11 = 0.75.
  const float h = std::cos(angle / 2) / std::sin(angle / 2);
  g_fFOV = angle;
  D3DXMATRIX m{};
  m._11 = h / m_fAspect;
  m._22 = h;
  // These map view depth n to 0 and f to 1, e.g. n 1 and f 101 give _33 = 1.01 and _43 = -1.01,
  // with _34 = 1 putting view z into w.
  m._33 = f / (f - n);
  m._34 = 1.0f;
  m._43 = -n * f / (f - n);
  g_mtrxProjection = m;
  QVSetTransformProj(g_mtrxProjection);
  return 0;
}

namespace {
vpdata ViewPortOf(const int* block) {
  // Ints 1 to 4 are two corners: (10, 20, 330, 260) gives X 10, Y 20, width 320, height 240.
  return {static_cast<unsigned>(block[1]),
          static_cast<unsigned>(block[2]),
          static_cast<unsigned>(block[3] - block[1]),
          static_cast<unsigned>(block[4] - block[2]),
          0.0f,
          1.0f};
}
}  // namespace

int CScene::AddNewViewPort(void* block) {
  const int* b = static_cast<const int*>(block);
  m_vViewPorts.push_back(ViewPortOf(b));
  // The camera entry may be -1 to follow m_iCamera.
  m_vViewPortCameras.push_back(b[5]);
  return 0;
}

int CScene::ChangeViewPort(void* block) {
  const int* b = static_cast<const int*>(block);
  // The index must name an existing viewport; the camera list is indexed alike, as both vectors
  // always grow together.
  if (b[0] < 0 || b[0] >= static_cast<int>(m_vViewPorts.size())) return 1;
  m_vViewPorts[b[0]] = ViewPortOf(b);
  m_vViewPortCameras[b[0]] = b[5];
  return 0;
}

namespace {
// A TCB track that starts with two keys of the neutral value at 0 and 100.
void AddGlobalKey(CInterpolateTCB<D3DXVECTOR3>*& track, const D3DXVECTOR3& neutral, int time,
                  const D3DXVECTOR3& value) {
  // The first key of a track also adds the neutral keys at times 0 and 100.
  if (!track) {
    track = new CInterpolateTCB<D3DXVECTOR3>;
    track->AddKey(neutral, 0, 0, 0, 0, 0, 0);
    track->AddKey(neutral, 0, 0, 0, 0, 0, 100);
  }
  track->AddKey(value, 0, 0, 0, 0, 0, time);
}
}  // namespace

void CScene::AddGlobalPosKey(int time, D3DXVECTOR3 position) {
  AddGlobalKey(m_pGlobalPosTrack, D3DXVECTOR3(0, 0, 0), time, position);
  m_bGlobalPosOn = true;
}

void CScene::AddGlobalScaleKey(int time, D3DXVECTOR3 scale) {
  AddGlobalKey(m_pGlobalScaleTrack, D3DXVECTOR3(1, 1, 1), time, scale);
  m_bGlobalScaleOn = true;
}

int CScene::ReplaceMeshWithMesh(const char* a, const char* b) {
  CMesh* meshA = nullptr;
  CMesh* meshB = nullptr;
  // All meshes of all models are searched, so with repeated names the last match wins; a null name
  // never matches.
  for (CComplexModel* model : m_vComplexModels)
    for (CMesh* mesh : model->m_vMeshes) {
      if (a && std::strcmp(mesh->GetObjectName(), a) == 0) meshA = mesh;
      if (b && std::strcmp(mesh->GetObjectName(), b) == 0) meshB = mesh;
    }
  if (!meshA || !meshB) {
    QVSetLastError(QV_ERR_NULL_POINTER);
    _QVSetErrorPos("scene", 464);
    return 1;
  }
  meshA->SetReplaced(true);
  meshB->SetFollow(meshA);
  m_pReplaced = meshA;
  m_pReplacing = meshB;
  return 0;
}

int CScene::AddComplexModel(CComplexModel* model) {
  m_vComplexModels.push_back(model);
  return 0;
}

void CScene::CalcObject2WorldMatrix(CObject* object, const D3DXMATRIX& parent) {
  if (!object) return;
  D3DXMATRIX world;
  // The file matrix comes first, then the parent's world matrix, so children inherit the parent's
  // transform down the hierarchy.
  D3DXMatrixMultiply(&world, &object->GetFileMatrix(), &parent);
  object->SetFileWorldMatrix(world);
  for (unsigned i = 0; i < object->GetChildCount(); ++i) CalcObject2WorldMatrix(object->GetChild(i), world);
}

}  // namespace qvengine
