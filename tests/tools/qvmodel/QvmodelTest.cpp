// qvmodel's scene for the bundled demo converts into what the demo's 3D part
// drives: a turning torus, cubes on a pivot, a flying camera and a sun.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/qv3dd/Converter.h"

namespace fs = std::filesystem;
using namespace qvengine;

TEST(Qvmodel, TheDemoSceneConvertsWithItsObjectsAndKeys) {
  fs::path dir = fs::path(::testing::TempDir()) / "qvmodel-scene";
  fs::create_directories(dir);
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
  EXPECT_EQ(torus->vColors.size(), torus->vPositions.size());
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
  EXPECT_EQ(find("DefaultCamera"), nullptr);
  EXPECT_EQ(find("DefaultLight"), nullptr);
}

// The scene the build makes is the one the bundled demo carries.
TEST(Qvmodel, TheDemoCarriesTheSceneTheBuildMakes) {
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string built = read(std::string(QV_BIN_DIR) + "/../demo-scene/scene.3dd");
  ASSERT_FALSE(built.empty()) << "the build has not made demo-scene/scene.3dd";
  EXPECT_EQ(built, read(std::string(QV_SOURCE_DIR) + "/examples/demo/scene.3dd"))
      << "examples/demo/scene.3dd is stale: copy the build's demo-scene/scene.3dd over it";
}
