// The code-built test scene and its meshes.
#include "tests/qvengine/scene/TestScene.h"

#include <algorithm>
#include <cmath>

#include "qvengine/core/qvcore.h"
#include "qvengine/scene/CameraManager.h"
#include "qvengine/scene/MaterialManager.h"
#include "qvengine/scene/lightmanager.h"

using namespace qvengine;

namespace qvtest {

// Appends four vertices and two triangles to the arrays. The square sits h along n from centre and
// spans ±h along u and v, so with AddCube's centre 0, h 1, n -z, u x and v y the corners run from
// (-1, -1, -1) to (1, 1, -1).
void MeshFile::AddSquare(const D3DXVECTOR3& centre, const D3DXVECTOR3& n, const D3DXVECTOR3& u, const D3DXVECTOR3& v,
                         float h, unsigned material) {
  // Face indices are offset by the vertices already present, so each square refers only to its own
  // four corners however many squares came before.
  const unsigned base = static_cast<unsigned>(positions.size());
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      // (2i - 1) is -1 or +1, which gives the corner order in the comment below; uv runs from (0,
      // 0) to (1, 1) in the same order.
      positions.push_back(centre + n * h + u * ((2 * i - 1) * h) + v * ((2 * j - 1) * h));
      normals.push_back(n);
      uv.push_back(D3DXVECTOR2(float(i), float(j)));
    }
  // Corners 0 (-u -v), 1 (+u -v), 2 (-u +v), 3 (+u +v).
  const unsigned tri[2][3] = {{0, 1, 2}, {1, 3, 2}};
  for (const auto& t : tri) {
    _sFace f{};
    f.a = base + t[0], f.b = base + t[1], f.c = base + t[2];
    // Texture indices can equal vertex indices because one uv is pushed for each position in the
    // same loop.
    f.texA = f.a, f.texB = f.b, f.texC = f.c;
    // Every face gets vertex colours with all bits set and all three neighbour slots at -1.
    f.colorA = f.colorB = f.colorC = ~0u;
    f.material = material;
    f.neighbour[0] = f.neighbour[1] = f.neighbour[2] = -1;
    faces.push_back(f);
  }
}

// Builds six separate squares, 24 vertices and 12 triangles, so each side keeps its own normal.
// Each (n, u, v) triple is ordered so that u x v = -n; for n = x, z x y = -x.
void MeshFile::AddCube(const D3DXVECTOR3& centre, float h, unsigned material) {
  const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  AddSquare(centre, -z, x, y, h, material);
  AddSquare(centre, z, y, x, h, material);
  AddSquare(centre, -x, y, z, h, material);
  AddSquare(centre, x, z, y, h, material);
  AddSquare(centre, -y, z, x, h, material);
  AddSquare(centre, y, x, z, h, material);
}

// Here u = x and v = y give u x v = +z = -n. For the plate, centre (0, 0, 2) and h 6 become (0, 0,
// 8) here, and the square lands back at z = 2 with x and y in -6 to 6.
void MeshFile::AddFrontSquare(const D3DXVECTOR3& centre, float h, unsigned material) {
  // The square lies at centre itself: AddSquare moves it out by n h.
  AddSquare(centre - D3DXVECTOR3(0, 0, -1) * h, D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), h,
            material);
}

// Positions, texture coordinates and faces are always loaded, but normals only when some were
// added. Preparation runs last, after every face is in.
void MeshFile::Into(CMesh& mesh) const {
  mesh.SetFilePositions(positions.data(), static_cast<unsigned>(positions.size()));
  if (!normals.empty()) mesh.SetFileNormals(normals.data(), static_cast<unsigned>(normals.size()));
  mesh.SetFileTexCoords(uv.data(), static_cast<unsigned>(uv.size()));
  // Each face goes through a local copy, so whatever AddFace does through the pointer leaves this
  // object's array unchanged.
  for (_sFace f : faces) mesh.AddFace(&f, false);
  mesh.Prepare4Rendering3DD(0, 0, false);
}

namespace {

// Makes a lighting-enabled material from the two colours and returns the handle the material
// manager gives it; the caller writes that handle into faces. g_pMaterialManager must exist first.
int LitMaterial(const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient) {
  CMaterial m;
  m.m_bLighting = true;
  m.m_Material.Diffuse = diffuse;
  m.m_Material.Ambient = ambient;
  return g_pMaterialManager->RegisterMaterial(m);
}

}  // namespace

// Materials are registered before the meshes because their handles are written into each face.
// Render animates and draws only the plate; the cube is hung beneath it with AddChild.
CTestScene::CTestScene() {
  const unsigned plateMaterial = LitMaterial(values.plateDiffuse, values.ambient);
  const unsigned cubeMaterial = LitMaterial(values.cubeDiffuse, values.ambient);

  plate = new CMesh(0, 0);
  plate->SetObjectName("plate");
  MeshFile plateFile;
  plateFile.AddFrontSquare(D3DXVECTOR3(0, 0, 2), 6.0f, plateMaterial);
  plateFile.Into(*plate);
  plate->AddPositionKeyLinear(0, D3DXVECTOR3(-2, 0, 0));
  plate->AddPositionKeyLinear(1000, D3DXVECTOR3(2, 0, 0));

  cube = new CMesh(0, 0);
  cube->SetObjectName("cube");
  MeshFile cubeFile;
  cubeFile.AddCube(D3DXVECTOR3(0, 0, 0), 1.0f, cubeMaterial);
  cubeFile.Into(*cube);
  // Each D3DXQuaternionRotationAxis call fills q and is read at once through the returned pointer,
  // then q is refilled for the 1000 ms key. The angles run from 0 to π/2 about y.
  D3DXQUATERNION q;
  const D3DXVECTOR3 up(0, 1, 0);
  cube->AddRotationKeyLinear(0, *D3DXQuaternionRotationAxis(&q, &up, 0.0f));
  cube->AddRotationKeyLinear(1000, *D3DXQuaternionRotationAxis(&q, &up, D3DX_PI / 2));
  plate->AddChild(cube);

  camera = new CCamera;
  camera->SetPositionDefault(D3DXVECTOR3(0, 0, -10));
  camera->SetTargetDefault(D3DXVECTOR3(0, 0, 0));
  // The handle is kept for SetActiveCam in Render.
  cameraHandle = g_pCameraManager->RegisterCamera(camera);

  light = new CLight;
  light->SetLightType(QV_LIGHT_FREE_DIRECT);
  light->SetDiffuse(values.lightDiffuse.r, values.lightDiffuse.g, values.lightDiffuse.b, values.lightDiffuse.a);
  light->SetAmbient(values.lightAmbient.r, values.lightAmbient.g, values.lightAmbient.b, values.lightAmbient.a);
  light->SetTargetDefault(D3DXVECTOR3(0, 0, 1));  // from the origin: along +z
  lightHandle = g_pLightManager->RegisterLight(light);
}

// Deletes only the two meshes, child before parent; the camera and light are not deleted here.
CTestScene::~CTestScene() {
  delete cube;
  delete plate;
}

// All lights are disabled, then this one is animated to time, switched on and applied. The camera
// is made active and updated. Only after that is the plate animated and drawn, so the frame uses
// this time's light and camera state.
void CTestScene::Render(int time) {
  qvcore::QVSetBackgroundColor(0, 0, 0, 255);
  qvcore::QVBeginRender(true);
  g_pLightManager->DisableLights();
  g_pLightManager->AnimateLight(time, lightHandle);
  g_pLightManager->SetLightState(lightHandle, true);
  g_pLightManager->ExecuteLightStates();
  g_pCameraManager->SetActiveCam(cameraHandle);
  g_pCameraManager->Update(time);
  plate->Animate(time);
  plate->Render();
  qvcore::QVEndRender(false);
}

// Each channel is material diffuse x light diffuse x max(N.L, 0) plus material ambient x light
// ambient, clamped to 0..1 and rounded to a byte. Alpha inputs are ignored and the top byte stays
// 0. For the plate with N.L 1: red 0.2·0.8 + 0.2·0.25 = 0.21 → 54, green 0.37 → 94, blue 0.69 →
// 176, giving 0x00365EB0.
DWORD LitColor(const D3DCOLORVALUE& materialDiffuse, const D3DCOLORVALUE& lightDiffuse, float nDotL,
               const D3DCOLORVALUE& materialAmbient, const D3DCOLORVALUE& lightAmbient) {
  auto channel = [&](float d, float l, float ma, float la) {
    // A surface facing away (N.L below 0) gets ambient light only.
    float value = std::clamp(d * l * std::max(nDotL, 0.0f) + ma * la, 0.0f, 1.0f);
    return static_cast<DWORD>(std::lround(value * 255.0f));
  };
  return channel(materialDiffuse.r, lightDiffuse.r, materialAmbient.r, lightAmbient.r) << 16 |
         channel(materialDiffuse.g, lightDiffuse.g, materialAmbient.g, lightAmbient.g) << 8 |
         channel(materialDiffuse.b, lightDiffuse.b, materialAmbient.b, lightAmbient.b);
}

}  // namespace qvtest
