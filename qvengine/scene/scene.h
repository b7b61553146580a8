// CScene: a 3D scene as scripts see it: the complex models of one 3dd file,
// the handles of its cameras and lights, viewports, a clock of its own with a
// velocity, optional global position and scale keys, and the switches for
// lights, shadows and wireframe.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/d3dxmath/d3dx9math.h"
#include "qvcommon/InterpolateTCB.h"
#include "qvengine/core/Renderable.h"
#include "qvengine/core/qvcore.h"

namespace qvengine {

class CComplexModel;
class CMesh;
class CObject;

// A Direct3D viewport record.
struct vpdata {
  unsigned X, Y, Width, Height;
  float MinZ, MaxZ;
};
static_assert(sizeof(vpdata) == 24);

class CScene : public IRenderable {
 public:
  CScene();
  ~CScene() override;
  CScene(const CScene&) = delete;
  CScene& operator=(const CScene&) = delete;

  void SetRenderTarget(qvcore::QVRenderTarget* target) override;
  qvcore::QVRenderTarget* GetRenderTarget() override { return m_pRenderTarget; }

  // Replaces the contents with those of a 3dd file: 0 when loaded (also when
  // a mesh failed to prepare), 1 when the file could not be loaded or read;
  // a file that fails leaves the scene empty.
  int GetSceneFrom3dd(const char* fileName);

  // One frame at demo time t: the scene clock moves by (t - last time) x
  // velocity, then each viewport draws every model with its camera.
  void Render(int time);
  // The event manager's form: p points at the demo time; 0.
  int Render(void* p);
  // Lights and global keys at time t itself, then the models, under the view
  // the caller set.
  void RenderWithPresetViewMatrix(int time);

  // The projection for the field of view (radians) and the scene's aspect; 0.
  // A field of view or aspect that gives no picture (IsUsableFOV,
  // IsUsableAspect) changes nothing and gives 1, the error log told once
  // until a usable pair comes.
  int SetFOV(float angle);
  // Between 0 and pi radians, both excluded: a zero, straight or wider angle,
  // an infinity or NaN makes a projection that shows nothing or a mirror.
  static bool IsUsableFOV(float angle) { return angle > 0.0f && angle < 3.14159265f; }
  // A positive finite number.
  static bool IsUsableAspect(float aspect) { return std::isfinite(aspect) && aspect > 0.0f; }
  // Blocks of six ints: (unused, x1, y1, x2, y2, camera) and (index, x1, y1,
  // x2, y2, camera). ChangeViewPort gives 1 for an index that is not a viewport.
  int AddNewViewPort(void* block);
  int ChangeViewPort(void* block);
  void AddGlobalPosKey(int time, D3DXVECTOR3 position);
  void AddGlobalScaleKey(int time, D3DXVECTOR3 scale);
  // Mesh a stops drawing and mesh b follows it; 0, or 1 with last error 10
  // when either name is not a mesh of the scene.
  int ReplaceMeshWithMesh(const char* a, const char* b);
  // The scene takes the model over; 0.
  int AddComplexModel(CComplexModel* model);

  void SetCastShadows(bool cast) { m_bCastShadows = cast; }
  bool GetCastShadows() const { return m_bCastShadows; }
  int GetCurTime() const { return m_iCurrentTime; }
  int GetLength() const { return m_iLength; }
  void SetLength(int length) { m_iLength = length; }

  // What a load fills and the script objects search.
  std::vector<CComplexModel*>& ComplexModels() { return m_vComplexModels; }
  std::vector<int>& CameraList() { return m_vCameraList; }
  std::vector<int>& LightList() { return m_vLightList; }
  std::vector<CObject*>& ObjectList() { return m_vObjectList; }
  const std::vector<vpdata>& ViewPorts() const { return m_vViewPorts; }
  const std::vector<int>& ViewPortCameras() const { return m_vViewPortCameras; }
  qvcommon::CInterpolateTCB<D3DXVECTOR3>* GlobalPosTrack() const { return m_pGlobalPosTrack; }
  qvcommon::CInterpolateTCB<D3DXVECTOR3>* GlobalScaleTrack() const { return m_pGlobalScaleTrack; }
  const D3DXMATRIX& GlobalMatrix() const { return m_mtrxGlobal; }
  // Grows by one at every load, so that whoever keeps an object of the scene
  // can tell that it is gone.
  unsigned LoadCount() const { return m_uiLoadCount; }

  // Empties the lists and destroys the models (a load starts with this).
  void Clear();
  // Each object's file world matrix: its file matrix x parent, then the same
  // for its children.
  static void CalcObject2WorldMatrix(CObject* object, const D3DXMATRIX& parent);

  // Script data members.
  int m_iCamera = 0;
  bool m_bLightsOn = true;
  float m_fAspect = 4.0f / 3.0f;
  bool m_bCastShadows = false;
  float m_fVelocity = 1.0f;
  int m_iCurrentTime = 0;
  int m_iLastTime = 0;
  bool m_bWireframe = false;

 private:
  void RenderLights(int time, bool resetShadowLights);
  void ApplyGlobalMatrix();
  void RenderViewPort(size_t index);

  bool m_bHasRenderTarget = false;
  int m_iLength = 0;
  qvcore::QVRenderTarget* m_pRenderTarget;
  std::vector<int> m_vCameraList;
  std::vector<vpdata> m_vViewPorts;
  std::vector<int> m_vViewPortCameras;
  std::vector<int> m_vLightList;
  std::vector<CComplexModel*> m_vComplexModels;
  CMesh* m_pReplaced = nullptr;
  CMesh* m_pReplacing = nullptr;
  std::vector<CObject*> m_vObjectList;
  qvcommon::CInterpolateTCB<D3DXVECTOR3>* m_pGlobalPosTrack = nullptr;
  qvcommon::CInterpolateTCB<D3DXVECTOR3>* m_pGlobalScaleTrack = nullptr;
  bool m_bGlobalPosOn = false;
  bool m_bGlobalScaleOn = false;
  D3DXMATRIX m_mtrxGlobal;
  unsigned m_uiLoadCount = 0;
  bool m_bLensRefusalLogged = false;
};

}  // namespace qvengine
