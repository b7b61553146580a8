// qvmodel's scene for the bundled demo converts into what the demo's 3D part
// drives: a turning torus, cubes on a pivot, a bump-mapped floor, a sky, a
// flying camera and a circling sun.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/qv3dd/Converter.h"

#include "tests/common/TempFolder.h"

namespace fs = std::filesystem;
using namespace qvengine;

TEST(Qvmodel, TheDemoSceneConvertsWithItsObjectsAndKeys) {
  const qvtest::CTempFolder dir("qvmodel-scene");
  std::string command = std::string(QV_BIN_DIR) + "/qvmodel " + (dir / "scene.gltf").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ostringstream warnings;
  qv3dd::CConverter converter(warnings);
  ASSERT_EQ(converter.Convert((dir / "scene.gltf").string(), (dir / "scene.3dd").string(), {}), 0) << converter.Error();
  const qv3dd::_sOutScene& scene = converter.Scene();
  EXPECT_EQ(scene.iEnd, 16000);
  auto find = [&](const char* name) -> const qv3dd::_sOutObject* {
    for (const qv3dd::_sOutObject& o : scene.vObjects)
      if (o.strName == name) return &o;
    return nullptr;
  };
  const qv3dd::_sOutObject* torus = find("Torus");
  ASSERT_NE(torus, nullptr);
  EXPECT_EQ(torus->eKind, qv3dd::OUT_MESH);
  EXPECT_TRUE(torus->vColors.empty()) << "the torus is lit by the sun, not coloured by its vertices";
  // The sky: coloured by its vertices (drawn unlit), named so that it throws no shadow.
  const qv3dd::_sOutObject* sky = find("sky_dome");
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->vColors.size(), sky->vPositions.size());
  ASSERT_EQ(torus->vTracks.size(), 2u);  // rotation and scale
  for (const char* cube : {"Cube1", "Cube2", "Cube3", "Cube4"}) {
    const qv3dd::_sOutObject* o = find(cube);
    ASSERT_NE(o, nullptr) << cube;
    EXPECT_EQ(o->sParentId, find("Pivot")->sNodeId) << cube;
  }
  const qv3dd::_sOutObject* camera = find("Camera");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->eKind, qv3dd::OUT_CAMERA);
  ASSERT_EQ(camera->vTracks.size(), 2u);  // position and target keys
  // At the start the camera is on the source's +z side, the player's -z, 5.5 out.
  EXPECT_NEAR(camera->vTracks[0].vKeys[0].afValue[2], -5.5f, 1e-4f);
  const qv3dd::_sOutObject* sun = find("Sun");
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(sun->light.ucType, LIGHT_TARGET_DIRECT);
  // The sun circles: its beam's keys turn it a quarter round in 4 s.
  ASSERT_EQ(sun->vTracks.size(), 2u);  // position and target keys
  auto beam = [&](int key) {
    const float* p = sun->vTracks[0].vKeys[key].afValue.data();
    const float* t = sun->vTracks[1].vKeys[key].afValue.data();
    return D3DXVECTOR3(t[0] - p[0], t[1] - p[1], t[2] - p[2]);
  };
  const D3DXVECTOR3 start = beam(0), quarter = beam(8);  // keys every 500 ms
  EXPECT_NEAR(start.y, quarter.y, 1e-4f);
  EXPECT_NEAR(start.x * quarter.x + start.z * quarter.z, 0.0f, 1e-4f);
  // The floor is bump mapped: its diffuse map and its normal map, written
  // beside the scene.
  const qv3dd::_sOutMaterial* floor = nullptr;
  for (const qv3dd::_sOutMaterial& m : scene.vMaterials)
    if (m.strName == "Floor") floor = &m;
  ASSERT_NE(floor, nullptr);
  ASSERT_EQ(floor->vMaps.size(), 2u);
  EXPECT_EQ(floor->vMaps[0].ucKind, MAP_DIFFUSE);
  EXPECT_EQ(floor->vMaps[0].strPath, "floor.png");
  EXPECT_EQ(floor->vMaps[1].ucKind, MAP_BUMP);
  EXPECT_EQ(floor->vMaps[1].strPath, "floor-normals.png");
  EXPECT_TRUE(fs::exists(dir / "floor.png"));
  EXPECT_TRUE(fs::exists(dir / "floor-normals.png"));
  EXPECT_EQ(find("DefaultCamera"), nullptr);
  EXPECT_EQ(find("DefaultLight"), nullptr);
}

// The scene the build makes is the one the bundled demo carries.
TEST(Qvmodel, TheDemoCarriesTheSceneTheBuildMakes) {
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (const std::string name : {"scene.3dd", "floor.png", "floor-normals.png"}) {
    const std::string built = read(std::string(QV_BIN_DIR) + "/../demo-scene/" + name);
    ASSERT_FALSE(built.empty()) << "the build has not made demo-scene/" << name;
    EXPECT_EQ(built, read(std::string(QV_SOURCE_DIR) + "/examples/demo/" + name))
        << "examples/demo/" << name << " is stale: copy the build's demo-scene/" << name << " over it";
  }
}
