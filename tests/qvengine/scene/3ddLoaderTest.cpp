// Loading 3dd files into a scene: what the loader builds from each chunk, how
// it links and places the objects, and that a damaged file leaves nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "qvcommon/QVCommon.h"
#include "qvengine/scene/3ddLoader.h"
#include "qvengine/scene/ComplexModel.h"
#include "qvengine/scene/Mesh.h"
#include "qvengine/scene/ShadowVolume.h"
#include "qvengine/scene/scene.h"
#include "tests/qvengine/scene/3ddFixture.h"
#include "tests/qvengine/scene/SceneFixture.h"

using namespace qvengine;
using qv3dd::C3ddWriter;
using namespace qvtest;

namespace {

std::string ErrorLog() { return qvtest::ReadText("DizizeDa.log"); }

using Loader = qvtest::SceneTest;

// The whole road of a file: materials against the base, hierarchy by node
// ids, matrices, vertices in object space, cameras and lights registered,
// key kinds, unknown chunks, and the complex model's lists.
TEST_F(Loader, BuildsLinksAndPlacesTheObjectsOfAFile) {
  const int base = g_pMaterialManager->GetMaterialCount();
  WriteFile("scene.3dd", [](C3ddWriter& w) {
    w.Begin(CHUNK_SCENE_INFO), w.I32(100), w.I32(2100), w.U16(0), w.U16(0), w.End();
    w.Begin(CHUNK_MATERIAL_LIST), w.U32(3);
    Material(w, "red", 1, 0, 0);
    Material(w, "green", 0, 1, 0);
    Material(w, "blue", 0, 0, 1);
    w.End();
    w.Begin(0x1117), w.Zeros(14), w.End();
    Node(w, "pivot", 1, -1, [&] {
      w.Begin(CHUNK_DUMMY), w.Matrix(Translation(5, 0, 0));
      PositionKeys(w, KEY_LINEAR_POSITION, {{0, D3DXVECTOR3(5, 0, 0)}, {1000, D3DXVECTOR3(5, 10, 0)}});
      w.End();
    });
    // Face materials 3 and 4 of a file with three materials wrap to 0 and 1,
    // although the mesh uses only two distinct numbers.
    Node(w, "box", 2, 1, [&] {
      Square(w, Translation(1, 0, 0), 6, 0, 1, 3, 4, [&] {
        // A single linear rotation key adds nothing; Bezier tangents have no effect.
        w.Begin(CHUNK_ROTATION_KEYS), w.I32(1), w.U32(KEY_LINEAR_ROTATION), w.I32(0), w.Zeros(16), w.End();
        PositionKeys(w, KEY_BEZIER_POSITION, {{0, D3DXVECTOR3(1, 0, 0)}, {1000, D3DXVECTOR3(3, 0, 0)}});
      });
    });
    Node(w, "sky_dome", 3, 7, [&] { Square(w, Translation(0, 0, 0), 0, 0, 1, 0, 2); });
    Node(w, "cam", 4, -1, [&] { Camera(w, D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(0, 0, 5)); });
    Node(w, "sun", 5, -1, [&] { Light(w, 1, 0.5f, 0.25f); });
  });
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd("scene.3dd"), 0) << ErrorLog();
  EXPECT_EQ(scene.GetLength(), 2000);
  EXPECT_FALSE(scene.GetCastShadows());
  EXPECT_EQ(g_pMaterialManager->GetMaterialCount(), base + 3);
  CMaterial* green = nullptr;
  ASSERT_EQ(g_pMaterialManager->GetMaterialData(&green, base + 1), 0);
  EXPECT_STREQ(green->m_szName, "green");
  EXPECT_TRUE(green->m_bLighting);
  EXPECT_EQ(green->m_Material.Diffuse.g, 1.0f);

  const std::string log = ErrorLog();
  EXPECT_NE(log.find("ERROR: Found unknown chunk 0x1117 with size of 20 bytes. Skipping."), std::string::npos);

  // Objects in file order; the dummy is the box's father, the sky (parent 7
  // names nothing) a root.
  ASSERT_EQ(scene.ObjectList().size(), 5u);
  ASSERT_EQ(scene.ComplexModels().size(), 1u);
  CComplexModel& model = *scene.ComplexModels()[0];
  ASSERT_EQ(model.m_vMeshes.size(), 2u);
  CMesh& box = *model.m_vMeshes[0];
  CMesh& sky = *model.m_vMeshes[1];
  EXPECT_STREQ(box.GetObjectName(), "box");
  EXPECT_EQ(box.GetFather(), model.m_vDummies[0]);
  EXPECT_EQ(sky.GetFather(), nullptr);
  EXPECT_EQ(model.m_vRootObjects, std::vector<CObject*>{model.m_vDummies[0]});
  EXPECT_EQ(model.m_vRootMeshes, (std::vector<CMesh*>{&box, &sky}));
  EXPECT_TRUE(model.m_bPrepared);
  EXPECT_TRUE(box.CastsShadow());
  EXPECT_FALSE(sky.CastsShadow());
  EXPECT_EQ(box.MaterialList(), (std::vector<int>{base + 0, base + 1}));

  // The box's file world matrix is its matrix after the dummy's: its
  // vertices (around x = 6) now lie around its own origin.
  EXPECT_FLOAT_EQ(box.GetFileWorldMatrix()._41, 6.0f);
  float minX = 1e9f;
  for (const VERTEX2TEX& v : box.RenderVertices()) minX = std::min(minX, v.position.x);
  EXPECT_FLOAT_EQ(minX, -1.0f);

  // At scene time 500 the dummy has risen by 5 and the box (Bezier keys with
  // wild tangents, linear in effect) has moved to x = 2 within the dummy.
  model.Render(500);
  EXPECT_FLOAT_EQ(box.GetWorldMatrix()._41, 7.0f);
  EXPECT_FLOAT_EQ(box.GetWorldMatrix()._42, 5.0f);
  EXPECT_FLOAT_EQ(box.GetCurrentRotation().w, 1.0f);

  // The camera and light are registered, their handles kept by the scene.
  ASSERT_EQ(scene.CameraList().size(), 1u);
  CCamera* cam = g_pCameraManager->GetCamera(scene.CameraList()[0]);
  ASSERT_NE(cam, nullptr);
  EXPECT_STREQ(cam->GetObjectName(), "cam");
  EXPECT_EQ(cam->GetTargetDefault(), D3DXVECTOR3(0, 0, 5));
  EXPECT_EQ(cam->GetPositionDefault(), D3DXVECTOR3(0, 0, -10));
  ASSERT_EQ(scene.LightList().size(), 1u);
  CLight* sun = g_pLightManager->GetLight(scene.LightList()[0]);
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(sun->LightData().Diffuse.g, 0.5f);
}

// The not-enough-materials and no-material warnings, and the material base
// of a second load of the same file.
TEST_F(Loader, MaterialNumbersFollowTheFilesMaterials) {
  WriteFile("none.3dd",
            [](C3ddWriter& w) { Node(w, "a", 1, -1, [&] { Square(w, Translation(0, 0, 0), 0, 0, 1, 0, 1); }); });
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd("none.3dd"), 0);
  const std::string log = ErrorLog();
  EXPECT_NE(log.find("Warning: Not enough materials specified in the file for the mesh! (mat 0 but only 2 mats)"),
            std::string::npos);
  EXPECT_NE(log.find("Warning: No material specified in the file! => using std.material!"), std::string::npos);
  EXPECT_EQ(scene.ComplexModels()[0]->m_vMeshes[0]->MaterialList(), std::vector<int>{0});

  WriteFile("two.3dd", [](C3ddWriter& w) {
    w.Begin(CHUNK_MATERIAL_LIST), w.U32(2);
    Material(w, "a", 1, 1, 1);
    Material(w, "b", 1, 1, 1);
    w.End();
    Node(w, "a", 1, -1, [&] { Square(w, Translation(0, 0, 0), 0, 0, 1, 0, 1); });
  });
  ASSERT_EQ(scene.GetSceneFrom3dd("two.3dd"), 0);
  const int first = g_pMaterialManager->GetMaterialCount() - 2;
  ASSERT_EQ(scene.GetSceneFrom3dd("two.3dd"), 0);  // registers the two again
  const int second = g_pMaterialManager->GetMaterialCount() - 2;
  EXPECT_EQ(second, first + 2);
  EXPECT_EQ(scene.ComplexModels()[0]->m_vMeshes[0]->MaterialList(), (std::vector<int>{second, second + 1}));
}

// A file that cannot be read leaves the scene empty and reports why; nothing
// of what was built before the fault stays (the sanitizer sees no leak).
TEST_F(Loader, AFileThatFailsLeavesTheSceneEmpty) {
  struct SCase {
    const char* what;
    std::function<void(C3ddWriter&)> body;
    const char* logged;
  };
  const SCase cases[] = {
      {"vertices outside a mesh",
       [](C3ddWriter& w) {
         Node(w, "a", 1, -1, [&] { Square(w, Translation(0, 0, 0), 0, 0, 1, 0, 0); });
         w.Begin(CHUNK_VERTICES), w.U32(0), w.End();
       },
       "File: 'scene' Line: '1089'"},
      {"a face past the vertices, in the second mesh",
       [](C3ddWriter& w) {
         Node(w, "a", 1, -1, [&] { Square(w, Translation(0, 0, 0), 0, 0, 1, 0, 0); });
         Node(w, "cam", 2, -1, [&] { Camera(w, D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(0, 0, 0)); });
         w.Begin(CHUNK_OBJECT), w.Str("b"), w.Begin(CHUNK_MESH);
         w.Begin(CHUNK_VERTICES), w.U32(1), w.Vec3(D3DXVECTOR3(0, 0, 0)), w.End();
         w.Begin(CHUNK_FACES), w.U32(1), w.U32(0), w.U32(0), w.U32(5), w.U32(0), w.End();
         w.End(), w.End();
       },
       "uses vertex 5 but the mesh has 1 vertices"},
      {"a diffuse map that cannot be loaded",
       [](C3ddWriter& w) {
         w.Begin(CHUNK_MATERIAL_LIST), w.U32(1);
         w.Begin(CHUNK_MATERIAL), w.Str("m");
         w.Begin(CHUNK_MAP), w.U8(MAP_DIFFUSE), w.Str(""), w.Str(""), w.Zeros(8), w.Str("C:\\maps\\missing.jpg");
         w.U8(0), w.F32(0), w.F32(0), w.F32(1), w.F32(1), w.Zeros(28), w.End();
         w.End(), w.End();
       },
       "ERROR: loading diffuse texture 'missing.jpg' failed at scene(1819)"},
      // Values that place nothing anywhere, named with their offsets.
      {"a mesh matrix holding NaN",
       [](C3ddWriter& w) {
         D3DXMATRIX m = Translation(0, 0, 0);
         m._42 = std::nanf("");
         Node(w, "a", 1, -1, [&] { Square(w, m, 0, 0, 1, 0, 0); });
       },
       "CHUNK_MESH_MATRIX at offset 39 holds the matrix value nan at offset 85, which is not a finite number"},
      {"a camera target at infinity",
       [](C3ddWriter& w) { Camera(w, D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(0, INFINITY, 0)); },
       "holds the matrix value inf"},
      {"a position key holding NaN",
       [](C3ddWriter& w) {
         Node(w, "a", 1, -1, [&] {
           Square(w, Translation(0, 0, 0), 0, 0, 1, 0, 0, [&] {
             PositionKeys(w, KEY_LINEAR_POSITION, {{0, D3DXVECTOR3(0, 0, 0)}, {100, D3DXVECTOR3(-NAN, 0, 0)}});
           });
         });
       },
       "holds the key value -nan"},
      {"a light multiplier key of minus infinity",
       [](C3ddWriter& w) {
         Light(w, 1, 1, 1);
         w.Begin(CHUNK_LIGHT_MULTIPLIER), w.I32(1), w.U32(KEY_LINEAR_FLOAT), w.I32(0), w.F32(-INFINITY), w.End();
       },
       "holds the key value -inf"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("bad.3dd", c.body);
    CScene scene;
    EXPECT_EQ(scene.GetSceneFrom3dd("bad.3dd"), 1);
    EXPECT_TRUE(scene.ComplexModels().empty());
    EXPECT_TRUE(scene.ObjectList().empty());
    EXPECT_TRUE(scene.CameraList().empty());
    EXPECT_NE(ErrorLog().find(c.logged), std::string::npos) << ErrorLog();
    EXPECT_EQ(qvcommon::QVGetLastError(), 0);
  }
  CScene scene;
  EXPECT_EQ(scene.GetSceneFrom3dd("nothere.3dd"), 1);
}

// Frame numbers a damaged file gives far apart: the length is the longest an
// int holds, not an overflow.
TEST_F(Loader, AFarApartSceneInfoGivesTheLongestLength) {
  WriteFile("far.3dd",
            [](C3ddWriter& w) { w.Begin(CHUNK_SCENE_INFO), w.I32(INT32_MIN), w.I32(1), w.U16(0), w.U16(0), w.End(); });
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd("far.3dd"), 0) << ErrorLog();
  EXPECT_EQ(scene.GetLength(), INT32_MAX);
}

// Node ids that make two objects each other's parent: one link is refused,
// so animating the hierarchy ends.
TEST_F(Loader, AHierarchyLoopIsBroken) {
  WriteFile("loop.3dd", [](C3ddWriter& w) {
    Node(w, "a", 1, 2, [&] { Square(w, Translation(1, 0, 0), 0, 0, 1, 0, 0); });
    Node(w, "b", 2, 1, [&] { Square(w, Translation(0, 1, 0), 0, 0, 1, 0, 0); });
  });
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd("loop.3dd"), 0);
  CMesh& a = *scene.ComplexModels()[0]->m_vMeshes[0];
  CMesh& b = *scene.ComplexModels()[0]->m_vMeshes[1];
  EXPECT_EQ(a.GetFather(), &b);
  EXPECT_EQ(b.GetFather(), nullptr);
  scene.ComplexModels()[0]->Render(0);
  EXPECT_FLOAT_EQ(a.GetWorldMatrix()._41, 1.0f);
  EXPECT_FLOAT_EQ(a.GetWorldMatrix()._42, 1.0f);
  EXPECT_NE(ErrorLog().find("cannot be a child of its own descendant"), std::string::npos);
}

// Something a handler calls may set the last error without the handler
// failing (a device call that refuses a light, say): the read stops there,
// and nothing after it is built.
TEST_F(Loader, ALastErrorSetInsideAHandlerStopsTheRead) {
  class CLoaderWhoseLightFails : public C3ddLoader {
   public:
    using C3ddLoader::C3ddLoader;
    int OnLightEnd() override {
      const int result = C3ddLoader::OnLightEnd();
      qvcommon::QVSetLastError(qvcommon::QV_ERR_SPECIFIC);
      qvcommon::QVSetAdditionalErrorInformation("the device refused the light");
      return result;
    }
    int OnMeshBegin() override {
      ++meshes;
      return C3ddLoader::OnMeshBegin();
    }
    int meshes = 0;
  };
  C3ddWriter w;
  w.Begin(CHUNK_ROOT);
  Node(w, "sun", 1, -1, [&] { Light(w, 1, 1, 1); });
  Node(w, "a", 2, -1, [&] { Square(w, Translation(0, 0, 0), 0, 0, 1, 0, 0); });
  w.End();
  CScene scene;
  CLoaderWhoseLightFails loader(scene);
  EXPECT_EQ(loader.Load(w.Data().data(), w.Data().size()), -1);
  EXPECT_EQ(loader.meshes, 0);
  EXPECT_TRUE(scene.ObjectList().empty());
  EXPECT_TRUE(scene.LightList().empty());
  // The handler's error is the one that stands.
  EXPECT_EQ(qvcommon::QVGetLastError(), qvcommon::QV_ERR_SPECIFIC);
  qvcommon::QVResetLastError();
}

// A chain of dummies, each 1 along x from its father: every node lists its
// one child once, so a walk from the root visits each node once (a doubled
// link made that 2^depth visits, and the deep chain never finished loading),
// and the last one stands at the chain's length.
TEST_F(Loader, ADeepChainIsLinkedOnceAndWalkedOncePerNode) {
  for (const int depth : {12, 600}) {
    WriteFile("chain.3dd", [&](C3ddWriter& w) {
      for (int i = 0; i < depth; ++i) {
        const std::string name = "d" + std::to_string(i);
        Node(w, name.c_str(), static_cast<int16_t>(i + 1), static_cast<int16_t>(i == 0 ? -1 : i),
             [&] { w.Begin(CHUNK_DUMMY), w.Matrix(Translation(1, 0, 0)), w.End(); });
      }
    });
    CScene scene;
    ASSERT_EQ(scene.GetSceneFrom3dd("chain.3dd"), 0) << ErrorLog();
    CComplexModel& model = *scene.ComplexModels()[0];
    ASSERT_EQ(model.m_vRootObjects.size(), 1u);
    long visits = 0;
    const std::function<void(const CObject*)> walk = [&](const CObject* o) {
      ++visits;
      for (unsigned i = 0; i < o->GetChildCount() && visits <= depth; ++i) walk(o->GetChild(i));
    };
    walk(model.m_vRootObjects[0]);
    ASSERT_EQ(visits, depth) << "chain of " << depth;
    model.Render(0);
    EXPECT_FLOAT_EQ(model.m_vDummies.back()->GetWorldMatrix()._41, static_cast<float>(depth)) << "chain of " << depth;
  }
}

// The player walks the hierarchy recursively: a chain deeper than a scene
// may hold is refused, and the scene is left empty (30,000 dummies ran the
// stack out). The deepest allowed chain loads.
TEST_F(Loader, AHierarchyDeeperThanAllowedIsRefused) {
  for (const int depth : {k3ddMaxHierarchyDepth, 30000}) {
    SCOPED_TRACE(depth);
    WriteFile("deep.3dd", [&](C3ddWriter& w) {
      for (int i = 0; i < depth; ++i)
        Node(w, "d", static_cast<int16_t>(i), static_cast<int16_t>(i - 1),
             [&] { w.Begin(CHUNK_DUMMY), w.Matrix(Translation(1, 0, 0)), w.End(); });
    });
    CScene scene;
    const bool allowed = depth <= k3ddMaxHierarchyDepth;
    EXPECT_EQ(scene.GetSceneFrom3dd("deep.3dd"), allowed ? 0 : 1) << ErrorLog();
    EXPECT_EQ(scene.ObjectList().size(), allowed ? static_cast<size_t>(depth) : 0u);
    EXPECT_EQ(ErrorLog().find("deeper than 1000 levels (at node id 1000, '')") != std::string::npos, !allowed);
  }
}

// A cube of side 2 as a scene file writes it: four vertices of its own on
// each side (their normals differ), so no two faces share a vertex. Its
// faces are still neighbours where their corners meet, and a light along
// (1, -2, 3) sweeps only the six silhouette edges (36 positions), not the
// three edges of each of the six lit faces (108).
TEST_F(Loader, ALoadedMeshSweepsOnlyItsSilhouette) {
  WriteFile("cube.3dd", [](C3ddWriter& w) {
    Node(w, "cube", 1, -1, [&] {
      w.Begin(CHUNK_MESH);
      w.Begin(CHUNK_MESH_MATRIX), w.Matrix(Translation(0, 0, 0)), w.End();
      std::vector<D3DXVECTOR3> positions, normals;
      for (int axis = 0; axis < 3; ++axis)
        for (const float s : {1.0f, -1.0f}) {
          const int u = (axis + 1) % 3, v = (axis + 2) % 3;
          for (int c = 0; c < 4; ++c) {
            float p[3], n[3] = {0, 0, 0};
            p[axis] = s, n[axis] = s;
            p[u] = (c == 1 || c == 2) ? 1.0f : -1.0f;
            p[v] = (c >= 2 ? 1.0f : -1.0f) * s;
            positions.emplace_back(p[0], p[1], p[2]);
            normals.emplace_back(n[0], n[1], n[2]);
          }
        }
      w.Begin(CHUNK_VERTICES), w.U32(24);
      for (const D3DXVECTOR3& p : positions) w.Vec3(p);
      w.End();
      w.Begin(CHUNK_NORMALS);
      for (const D3DXVECTOR3& n : normals) w.Vec3(n);
      w.End();
      w.Begin(CHUNK_FACES), w.U32(12);
      for (uint32_t b = 0; b < 24; b += 4) {
        w.U32(b), w.U32(b + 1), w.U32(b + 2), w.U32(0);  // corners, then the face's flags
        w.U32(b), w.U32(b + 2), w.U32(b + 3), w.U32(0);
      }
      w.Begin(CHUNK_FACE_MATERIALS);
      for (int f = 0; f < 12; ++f) w.U16(0);
      w.End();
      w.End();
      w.End();
    });
  });
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd("cube.3dd"), 0) << ErrorLog();
  CMesh& cube = *scene.ComplexModels()[0]->m_vMeshes[0];
  ASSERT_EQ(cube.Faces().size(), 12u);
  scene.ComplexModels()[0]->Render(0);
  cube.ShadowVolume()->BuildFromMesh(&cube, D3DXVECTOR3(1, -2, 3));
  EXPECT_EQ(cube.ShadowVolume()->VertexCount(), 36u);
}

}  // namespace
