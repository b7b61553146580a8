// "Scene": the script face of a 3D scene. It loads a 3dd file into its
// scene at load time, adds and changes viewports, swaps meshes, adds global
// keys, sets the field of view, and shows and hides the scene on its layer.
#pragma once

#include <memory>

#include "qvdemo/objects/base/RenderableScriptObject.h"
#include "qvengine/scene/scene.h"

class CSceneScriptObject : public IRenderableScriptObject {
 public:
  explicit CSceneScriptObject(int iTypeId);
  ~CSceneScriptObject() override;

  // Only an object of type 7 could be provided, and there is none: always
  // error 17.
  void Provide(CScriptObject* pObject) override;

  qvengine::CScene* GetScene() const { return m_pScene.get(); }

  float m_fFov = 0.8f;
  int m_iRenderEvent = -1;

 private:
  void FuncShow();
  void FuncHide();
  void FuncLoad3dd();
  void FuncSetupSkinnedModel();
  void FuncNothing();
  void FuncAddViewPort();
  void FuncChangeViewPort();
  void FuncReplace();
  void FuncNewFov();
  void FuncChangeFov();
  void FuncAddScaleKey();
  void FuncAddPosKey();
  // Reads the arguments of a viewport call into a new block; false (error
  // 10 at the line) when one is missing.
  int* ReadViewPortBlock(int first, int line);
  bool ReadKey(int* time, D3DXVECTOR3* v);

  int ApplyFov(void* p);
  int RenderEvent(void* p);
  int AddViewPortEvent(void* p);
  int ChangeViewPortEvent(void* p);

  std::unique_ptr<qvengine::CScene> m_pScene;
};
