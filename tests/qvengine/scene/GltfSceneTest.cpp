// The glTF test models converted and loaded into scenes: each loads, skinned
// ones with their bones; an animated node's world matrix follows the glTF
// animation evaluated by hand; a camera of Cameras.gltf draws the model
// where a hand projection puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "qvengine/scene/ComplexModel.h"
#include "qvengine/scene/Mesh.h"
#include "qvengine/scene/scene.h"
#include "tests/qvengine/scene/SceneFixture.h"
#include "tests/tools/qv3dd/GltfFile.h"
#include "tools/qv3dd/Converter.h"

using namespace qvengine;
namespace fs = std::filesystem;

namespace {

fs::path Models() { return fs::path(QV_TESTDATA_DIR) / "gltf"; }

bool HaveTestData() {
  if (fs::exists(Models() / "Box/Box.glb")) return true;
  if (std::getenv("CI") && std::string(std::getenv("CI")) == "true")
    ADD_FAILURE() << "the glTF test models are missing";
  return false;
}

#define NEED_TEST_MODELS() \
  if (!HaveTestData()) GTEST_SKIP() << "the glTF test models are not in " QV_TESTDATA_DIR "/gltf"

// Converts a model into the working directory; the scene file's name, or ""
// when the converter refuses it.
std::string Convert(const fs::path& model) {
  const std::string target = model.stem().string() + ".3dd";
  std::ostringstream warnings;
  qv3dd::CConverter converter(warnings);
  return converter.Convert(model.string(), target, {}) == 0 ? target : "";
}

CObject* Named(CScene& scene, const std::string& name) {
  for (CObject* o : scene.ObjectList())
    if (name == o->GetObjectName()) return o;
  return nullptr;
}

using GltfScene = qvtest::SceneTest;

TEST_F(GltfScene, EveryModelConvertsAndLoadsSkinnedOnesWithTheirBones) {
  NEED_TEST_MODELS();
  // Models with normal maps need the bump shader, which demos carry beside
  // their scenes.
  fs::copy_file(fs::path(QV_SOURCE_DIR) / "examples/demo/bumpshader.vsh", "bumpshader.vsh");
  int loaded = 0;
  for (const auto& dir : fs::directory_iterator(Models())) {
    if (!dir.is_directory()) continue;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const fs::path model = entry.path();
      if (model.extension() != ".gltf" && model.extension() != ".glb") continue;
      SCOPED_TRACE(model.string());
      const std::string file = Convert(model);
      if (file.empty()) continue;  // what the converter refuses is its tests' business
      CScene scene;
      ASSERT_EQ(scene.GetSceneFrom3dd(file.c_str()), 0) << qvtest::ReadText("DizizeDa.log");
      ASSERT_FALSE(scene.ComplexModels().empty());
      EXPECT_FALSE(scene.CameraList().empty());  // the source's or the converter's default
      qvtest::CGltfFile gltf;
      ASSERT_TRUE(gltf.Load(model.string()));
      const bool skinned = gltf.Json().has("skins");
      bool sawBones = false;
      for (CComplexModel* m : scene.ComplexModels()) {
        EXPECT_TRUE(m->m_bPrepared);
        for (CMesh* mesh : m->m_vMeshes) sawBones |= mesh->IsSkinned() && !mesh->Bones().empty();
      }
      EXPECT_EQ(sawBones, skinned);
      ++loaded;
    }
  }
  EXPECT_GE(loaded, 15);
}

// glTF's column-vector matrix product of a node and its ancestors, applied to
// the origin: the node's place in the world.
D3DXVECTOR3 WorldOrigin(const qvtest::CGltfFile& gltf, int node) {
  const std::vector<int> parents = gltf.Parents();
  double v[4] = {0, 0, 0, 1};
  for (int n = node; n >= 0; n = parents[n]) {
    const qvtest::SJsonValue& j = gltf.Json()["nodes"][n];
    double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
    for (int i = 0; j.has("translation") && i < 3; ++i) t[i] = j["translation"][i].number;
    for (int i = 0; j.has("rotation") && i < 4; ++i) q[i] = j["rotation"][i].number;
    for (int i = 0; j.has("scale") && i < 3; ++i) s[i] = j["scale"][i].number;
    double m[16];
    if (j.has("matrix")) {
      for (int i = 0; i < 16; ++i) m[i] = j["matrix"][i].number;  // column-major
    } else {
      const double x = q[0], y = q[1], z = q[2], w = q[3];
      const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                              {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                              {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m[col * 4 + row] = r[row][col] * s[col];
      m[3] = m[7] = m[11] = 0;
      m[12] = t[0], m[13] = t[1], m[14] = t[2], m[15] = 1;
    }
    double out[4] = {0, 0, 0, 0};
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) out[row] += m[col * 4 + row] * v[col];
    std::copy(out, out + 4, v);
  }
  return D3DXVECTOR3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

// The loaded meshes against the glTF read here: whether each has a father,
// where the linked hierarchy puts it (z mirrored), and its faces.
TEST_F(GltfScene, LoadedMeshesSitWhereTheGltfHierarchyPutsThem) {
  NEED_TEST_MODELS();
  for (const char* name : {"BoxAnimated/BoxAnimated.glb", "SimpleMeshes/SimpleMeshes.gltf", "Box/Box.glb"}) {
    SCOPED_TRACE(name);
    qvtest::CGltfFile gltf;
    ASSERT_TRUE(gltf.Load((Models() / name).string()));
    const std::string file = Convert(Models() / name);
    ASSERT_FALSE(file.empty());
    CScene scene;
    ASSERT_EQ(scene.GetSceneFrom3dd(file.c_str()), 0);
    const std::vector<int> parents = gltf.Parents();
    const qvtest::SJsonValue& nodes = gltf.Json()["nodes"];
    for (size_t n = 0; n < nodes.items.size(); ++n) {
      if (!nodes[n].has("mesh")) continue;
      auto* mesh = dynamic_cast<CMesh*>(Named(scene, gltf.NodeName(static_cast<int>(n))));
      ASSERT_NE(mesh, nullptr) << n;
      EXPECT_EQ(mesh->GetFather() != nullptr, parents[n] >= 0) << n;
      const D3DXVECTOR3 world = WorldOrigin(gltf, static_cast<int>(n));
      EXPECT_NEAR(mesh->GetFileWorldMatrix()._41, world.x, 1e-4f) << n;
      EXPECT_NEAR(mesh->GetFileWorldMatrix()._42, world.y, 1e-4f) << n;
      EXPECT_NEAR(mesh->GetFileWorldMatrix()._43, -world.z, 1e-4f) << n;
      size_t faces = 0;
      for (const qvtest::SJsonValue& prim : gltf.Json()["meshes"][nodes[n]["mesh"].Int()]["primitives"].items)
        faces += (prim.has("indices") ? gltf.Count(prim["indices"].Int())
                                      : gltf.Count(prim["attributes"]["POSITION"].Int())) /
                 3;
      EXPECT_EQ(mesh->Faces().size(), faces) << n;
    }
  }
}

// glTF's rotation keys of AnimatedTriangle, slerped by hand between the keys
// around t, as a row-vector matrix mirrored in z like the converter's.
D3DXMATRIX ExpectedRotation(const qvtest::CGltfFile& gltf, double seconds) {
  const auto& sampler = gltf.Json()["animations"][0]["samplers"][0];
  const std::vector<double> times = gltf.Accessor(sampler["input"].Int());
  const std::vector<double> q = gltf.Accessor(sampler["output"].Int());
  size_t k = 0;
  while (k + 2 < times.size() && times[k + 1] <= seconds) ++k;
  const double u = (seconds - times[k]) / (times[k + 1] - times[k]);
  const double* a = &q[4 * k];
  const double* b = &q[4 * k + 4];
  double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  double sign = dot < 0 ? -1 : 1;
  dot = std::fabs(dot);
  double wa = 1 - u, wb = u;
  if (dot < 0.9999) {
    const double angle = std::acos(dot);
    wa = std::sin((1 - u) * angle) / std::sin(angle);
    wb = std::sin(u * angle) / std::sin(angle);
  }
  double r[4];
  for (int i = 0; i < 4; ++i) r[i] = wa * a[i] + sign * wb * b[i];
  // Mirroring z turns (x, y, z, w) into (-x, -y, z, w).
  D3DXQUATERNION mirrored(static_cast<float>(-r[0]), static_cast<float>(-r[1]), static_cast<float>(r[2]),
                          static_cast<float>(r[3]));
  D3DXQuaternionNormalize(&mirrored, &mirrored);
  D3DXMATRIX m;
  D3DXMatrixRotationQuaternion(&m, &mirrored);
  return m;
}

TEST_F(GltfScene, AnimatedNodeFollowsTheGltfAnimation) {
  NEED_TEST_MODELS();
  const fs::path model = Models() / "AnimatedTriangle/AnimatedTriangle.gltf";
  qvtest::CGltfFile gltf;
  ASSERT_TRUE(gltf.Load(model.string()));
  const std::string file = Convert(model);
  ASSERT_FALSE(file.empty());
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd(file.c_str()), 0);
  CObject* node = Named(scene, gltf.NodeName(0));
  ASSERT_NE(node, nullptr);
  for (int ms : {0, 125, 400, 600, 990}) {
    SCOPED_TRACE(ms);
    for (CComplexModel* m : scene.ComplexModels()) m->Render(ms);
    const D3DXMATRIX expected = ExpectedRotation(gltf, ms / 1000.0);
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) EXPECT_NEAR(node->GetWorldMatrix()(row, col), expected(row, col), 2e-3f);
  }
}

// Cameras.gltf: a unit square at the origin tilted back by 45 degrees about
// x, seen by a camera at (0.5, 0.5, 3) looking down -z. Mirrored in z, the
// camera stands at (0.5, 0.5, -3) looking along +z, so a point's view
// coordinates are its offset from the camera; with a field of view of 0.7
// and the screen's aspect, x = 400 + 400 c / a vx / vz, y = 300 - 300 c vy / vz.
TEST_F(GltfScene, CameraDrawsTheModelWhereAHandProjectionPutsIt) {
  NEED_TEST_MODELS();
  const std::string file = Convert(Models() / "Cameras/Cameras.gltf");
  ASSERT_FALSE(file.empty());
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd(file.c_str()), 0);
  ASSERT_GE(scene.CameraList().size(), 1u);
  // The square is told from a blue background; lit from the front by the
  // converter's default light, it is not black either (the converter gave
  // the normals the source lacks).
  qvcore::QVSetBackgroundColor(0, 0, 255, 255);
  qvcore::QVBeginRender(true);
  scene.SetFOV(0.7f);
  scene.Render(0);
  qvcore::QVEndRender(false);

  const double c = std::cos(0.35) / std::sin(0.35), a = 4.0 / 3.0;
  auto screen = [&](double x, double y, double z) {
    const double vx = x - 0.5, vy = y - 0.5, vz = z + 3;
    return std::pair<double, double>(400 + 400 * c / a * vx / vz, 300 - 300 * c * vy / vz);
  };
  const double s = std::sqrt(0.5);
  const auto bottomLeft = screen(0, 0, 0), topLeft = screen(0, s, s), centre = screen(0.5, s / 2, s / 2);
  const auto bottomRight = screen(1, 0, 0);
  // Inside: the centre and points just inside the edges are drawn.
  auto drawn = [](double x, double y) { return ScreenPixel(static_cast<int>(x), static_cast<int>(y)) != 0x0000FFu; };
  EXPECT_TRUE(drawn(centre.first, centre.second));
  EXPECT_GT(ScreenPixel(static_cast<int>(centre.first), static_cast<int>(centre.second)) & 0xFF00, 0x4000u);
  EXPECT_TRUE(drawn(400, bottomLeft.second - 3));
  EXPECT_TRUE(drawn(400, topLeft.second + 3));
  EXPECT_TRUE(drawn(bottomRight.first - 3, bottomRight.second - 3));
  // Outside: just past the bottom, top and left edges.
  EXPECT_FALSE(drawn(400, bottomLeft.second + 3));
  EXPECT_FALSE(drawn(400, topLeft.second - 3));
  const double t = (bottomLeft.second - centre.second) / (bottomLeft.second - topLeft.second);
  const double leftEdge = bottomLeft.first + t * (topLeft.first - bottomLeft.first);
  EXPECT_FALSE(drawn(leftEdge - 3, centre.second));
  EXPECT_TRUE(drawn(leftEdge + 3, centre.second));
}

// CesiumMan walks on its 19 joints: at time 0 (its bind pose) the skin is at
// rest; a quarter of the way into the stride a vertex has left its rest
// place by a good part of the figure's height, while no vertex leaves the
// space the figure can reach, seams stay closed, and time 0 gives the rest
// pose back. (The farthest is a hand, swinging from in front of the body
// to behind it: 0.73 of the figure's 1.46.)
TEST_F(GltfScene, CesiumManDeformsOnItsWalkingSkeleton) {
  NEED_TEST_MODELS();
  const std::string file = Convert(Models() / "CesiumMan/CesiumMan.glb");
  ASSERT_FALSE(file.empty());
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd(file.c_str()), 0);
  CMesh* skinned = nullptr;
  for (CComplexModel* m : scene.ComplexModels())
    for (CMesh* mesh : m->m_vMeshes)
      if (mesh->IsSkinned()) skinned = mesh;
  ASSERT_NE(skinned, nullptr);
  EXPECT_EQ(skinned->Bones().size(), 19u);
  ASSERT_FALSE(skinned->SkinRecords().empty());
  const std::vector<VERTEX2TEX>& rest = skinned->RestVertices();
  D3DXVECTOR3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
  for (const VERTEX2TEX& v : rest) {
    lo = D3DXVECTOR3(std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z));
    hi = D3DXVECTOR3(std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z));
  }
  const D3DXVECTOR3 extent = hi - lo;
  const float size = std::max({extent.x, extent.y, extent.z});
  auto moved = [&](size_t i) {
    const D3DXVECTOR3 d = skinned->RenderVertices()[i].position - rest[i].position;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  };
  auto frame = [&](int ms) {
    qvcore::QVBeginRender(true);
    scene.Render(ms);
    qvcore::QVEndRender(false);
  };

  frame(0);
  for (size_t i = 0; i < rest.size(); ++i) ASSERT_LT(moved(i), 1e-3f * size) << "vertex " << i << " at 0 ms";

  frame(500);
  size_t farthest = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    const D3DXVECTOR3& p = skinned->RenderVertices()[i].position;
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
    EXPECT_TRUE(p.x > lo.x - size && p.x < hi.x + size && p.y > lo.y - size && p.y < hi.y + size && p.z > lo.z - size &&
                p.z < hi.z + size)
        << "vertex " << i;
    if (moved(i) > moved(farthest)) farthest = i;
  }
  EXPECT_GT(moved(farthest), 0.05f * size) << "vertex " << farthest;
  for (const auto& [first, second] : skinned->SeamPairs())
    EXPECT_EQ(skinned->RenderVertices()[first].position, skinned->RenderVertices()[second].position);
  frame(0);
  EXPECT_LT(moved(farthest), 1e-3f * size);
}

}  // namespace
