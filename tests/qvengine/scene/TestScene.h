// A small scene built in code for drawing tests: a camera, a light and a lit
// cube riding on a plate, with tracks, whose pixels can be worked out by hand.
#pragma once

#include <vector>

#include "qvengine/scene/Camera.h"
#include "qvengine/scene/Light.h"
#include "qvengine/scene/Mesh.h"

namespace qvtest {

// File arrays of a mesh under construction, fed to CMesh as a scene file
// would feed them.
struct MeshFile {
  std::vector<D3DXVECTOR3> positions;
  std::vector<D3DXVECTOR3> normals;
  std::vector<D3DXVECTOR2> uv;
  std::vector<qvengine::_sFace> faces;

  // A square of half size h around centre, facing outward along n; u x v
  // must be -n, which the file's winding (reversed by preparation) needs.
  void AddSquare(const D3DXVECTOR3& centre, const D3DXVECTOR3& n, const D3DXVECTOR3& u, const D3DXVECTOR3& v, float h,
                 unsigned material);
  // A cube of half size h, each side a square with its own normal.
  void AddCube(const D3DXVECTOR3& centre, float h, unsigned material);
  // A square facing the camera at -z: outward normal (0, 0, -1).
  void AddFrontSquare(const D3DXVECTOR3& centre, float h, unsigned material);
  // Loads the arrays into the mesh and prepares it.
  void Into(qvengine::CMesh& mesh) const;
};

// Material, light and camera values the expected pixels follow from.
struct TestSceneValues {
  D3DCOLORVALUE plateDiffuse = {0.2f, 0.4f, 0.8f, 1.0f};
  D3DCOLORVALUE cubeDiffuse = {1.0f, 0.6f, 0.2f, 1.0f};
  D3DCOLORVALUE ambient = {0.2f, 0.2f, 0.2f, 1.0f};  // both materials
  D3DCOLORVALUE lightDiffuse = {0.8f, 0.8f, 0.8f, 1.0f};
  D3DCOLORVALUE lightAmbient = {0.25f, 0.25f, 0.25f, 1.0f};
};

// The scene: camera at (0, 0, -10) looking at the origin; a directional
// light shining along +z; a root plate (a square of half size 6 at z = 2,
// facing the camera) moving along x from -2 at 0 ms to +2 at 1000 ms; its
// child, a cube of half size 1 at the plate's origin, turning about y from
// 0 at 0 ms to 90 degrees at 1000 ms. Needs the scene managers.
class CTestScene {
 public:
  CTestScene();
  ~CTestScene();
  CTestScene(const CTestScene&) = delete;
  CTestScene& operator=(const CTestScene&) = delete;

  // Animates and draws one frame at the time into the back buffer.
  void Render(int time);

  TestSceneValues values;
  qvengine::CMesh* plate;
  qvengine::CMesh* cube;
  qvengine::CCamera* camera;  // owned by the camera manager
  qvengine::CLight* light;    // owned by the light manager
  int cameraHandle;
  int lightHandle;
};

// The colour of a lit, untextured surface: material diffuse x light diffuse
// x N.L plus material ambient x light ambient, as bytes 0x00RRGGBB.
DWORD LitColor(const D3DCOLORVALUE& materialDiffuse, const D3DCOLORVALUE& lightDiffuse, float nDotL,
               const D3DCOLORVALUE& materialAmbient, const D3DCOLORVALUE& lightAmbient);

}  // namespace qvtest
