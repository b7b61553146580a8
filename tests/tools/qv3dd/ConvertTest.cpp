// qv3dd: converted test models compared with what their glTF files say, read
// here on their own (hierarchy, counts, positions, keys, skins, cameras), and
// the dump of a sound and a damaged file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "GltfFile.h"
#include "qvengine/scene/3ddReader.h"
#include "tools/qv3dd/Converter.h"
#include "tools/qv3dd/Dumper.h"

#include "tests/common/TempFolder.h"

using namespace qvengine;
namespace fs = std::filesystem;

namespace {

// One key track as the reader reported it: which track it is, whether it belongs to the object's
// target, the key kind and the keys.
struct STrack {
  e3ddTrack track;
  bool target;
  uint32_t kind;
  std::vector<_s3ddKey> keys;
};

// Everything the collector heard about one object. Node and parent stay -1 until a hierarchy-child
// callback sets them, and position and target come from the object's matrices.
struct SObject {
  std::string kind, name;
  int node = -1, parent = -1;
  std::vector<D3DXVECTOR3> positions;
  std::vector<D3DXVECTOR2> coords;
  size_t faces = 0;
  std::vector<_s3ddFace> texIndices;
  std::set<int> bones;
  D3DXVECTOR3 position{0, 0, 0}, target{0, 0, 0};
  std::vector<STrack> tracks;
  // Returns the first track of that type for the object, or for its target, or null when the file
  // had none.
  const STrack* Track(e3ddTrack t, bool isTarget = false) const {
    for (const STrack& s : tracks)
      if (s.track == t && s.target == isTarget) return &s;
    return nullptr;
  }
};

// What a 3dd file holds, object by object, named by their hierarchy nodes.
class CCollector : public I3ddHandler {
 public:
  std::vector<SObject> objects;
  // Returns the first object with that node name, or null; duplicate names are not detected.
  const SObject* Find(const std::string& name) const {
    for (const SObject& o : objects)
      if (o.name == name) return &o;
    return nullptr;
  }
  // Only remembers the name; the next Begin callback gives it to the object it creates, so a
  // node's name must come before its object begins.
  int OnHierarchyNode(const std::string& name, int16_t, int16_t) override { return m_strName = name, 0; }
  // Sets node and parent on the most recently created object, so this must follow that object's
  // Begin callback.
  int OnHierarchyChild(int16_t node, int16_t parent) override {
    objects.back().node = node, objects.back().parent = parent;
    return 0;
  }
  int OnMeshBegin() override { return Add("mesh", D3DXVECTOR3(0, 0, 0)); }
  // A dummy's place is the translation row (_41, _42, _43) of its matrix, because D3DX matrices
  // keep translation in the fourth row.
  int OnDummyBegin(const D3DXMATRIX& m) override { return Add("dummy", D3DXVECTOR3(m._41, m._42, m._43)); }
  // A camera's eye and target are the translation rows of its two matrices.
  int OnCameraBegin(bool, const D3DXMATRIX& m, const D3DXMATRIX& t) override {
    Add("camera", D3DXVECTOR3(m._41, m._42, m._43));
    objects.back().target = D3DXVECTOR3(t._41, t._42, t._43);
    return 0;
  }
  int OnLightBegin(const _s3ddLight& l) override {
    Add("light", D3DXVECTOR3(l.mtrxLight._41, l.mtrxLight._42, l.mtrxLight._43));
    objects.back().target = D3DXVECTOR3(l.mtrxTarget._41, l.mtrxTarget._42, l.mtrxTarget._43);
    return 0;
  }
  int OnVertices(std::vector<D3DXVECTOR3>& p) override { return objects.back().positions = p, 0; }
  int OnTexCoords(std::vector<D3DXVECTOR2>& c) override { return objects.back().coords = c, 0; }
  // Keeps only the face count; the face contents are not compared.
  int OnFaces(std::vector<_s3ddFace>& f) override { return objects.back().faces = f.size(), 0; }
  int OnFaceTexCoordIndices(std::vector<_s3ddFace>& f) override { return objects.back().texIndices = f, 0; }
  // Collects the union of all bone ids any vertex names, so the tests compare sets of bones
  // without looking at weights.
  int OnSkin(std::vector<_s3ddSkinVertex>& skin) override {
    for (const _s3ddSkinVertex& v : skin) objects.back().bones.insert(v.viBones.begin(), v.viBones.end());
    return 0;
  }
  // Float tracks are dropped, since the tests look up only position, rotation and scale tracks.
  int OnKeys(e3ddTrack t, bool target, uint32_t kind, const std::vector<_s3ddKey>& keys) override {
    if (t != TRACK_FLOAT) objects.back().tracks.push_back({t, target, kind, keys});
    return 0;
  }

 private:
  // Creates the object with the name left by the last hierarchy node, and returns 0 so the Begin
  // callbacks can pass that result on.
  int Add(const char* kind, const D3DXVECTOR3& position) {
    SObject o;
    o.kind = kind, o.name = m_strName, o.position = position;
    objects.push_back(o);
    return 0;
  }
  std::string m_strName;
};

std::string Model(const std::string& relative) { return std::string(QV_TESTDATA_DIR) + "/gltf/" + relative; }

// Missing models make the tests skip locally, but they count as a failure when CI is exactly
// "true", so a runner without the models cannot pass by skipping.
bool HaveTestData() {
  if (fs::exists(Model("Box/Box.glb"))) return true;
  if (std::getenv("CI") && std::string(std::getenv("CI")) == "true")
    ADD_FAILURE() << "the glTF test models are missing";
  return false;
}

// Must be the first statement of a test, because GTEST_SKIP returns from the test body.
#define NEED_TEST_MODELS() \
  if (!HaveTestData()) GTEST_SKIP() << "the glTF test models are not in " QV_TESTDATA_DIR "/gltf"

// result stays -1 until the converter runs; file and scene are filled only when the conversion
// succeeds.
struct SConverted {
  int result = -1;
  std::string error, warnings;
  std::vector<unsigned char> file;
  CCollector scene;
};

// Converts into a temporary folder named after the model's stem and reads the written file back on
// success. It then feeds the bytes to C3ddReader, which must accept them and fill the collector.
SConverted Convert(const std::string& model, qv3dd::_sConvertOptions options = {}) {
  SConverted out;
  const qvtest::CTempFolder dir("qv3dd-" + fs::path(model).stem().string());
  fs::path target = dir / (fs::path(model).stem().string() + ".3dd");
  std::ostringstream warnings;
  qv3dd::CConverter converter(warnings);
  out.result = converter.Convert(model, target.string(), options);
  out.error = converter.Error(), out.warnings = warnings.str();
  if (out.result == 0) {
    std::ifstream in(target, std::ios::binary);
    out.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (out.result != 0) return out;
  C3ddReader reader;
  EXPECT_EQ(reader.Read(out.file.data(), out.file.size(), out.scene), 0) << model << ": " << reader.Error().strMessage;
  return out;
}

// glTF's column-vector matrix of a node: its matrix, or T·R·S.
std::vector<double> LocalMatrix(const qvtest::SJsonValue& node) {
  // A node without a matrix gets T·R·S built from its translation, its quaternion (x, y, z, w) and
  // its scale. Each part defaults to identity, so a node with none of them gives the identity
  // matrix.
  std::vector<double> m(16, 0.0);
  if (node.has("matrix")) {
    for (int i = 0; i < 16; ++i) m[i] = node["matrix"][i].number;  // column-major
    return m;
  }
  double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
  for (int i = 0; node.has("translation") && i < 3; ++i) t[i] = node["translation"][i].number;
  for (int i = 0; node.has("rotation") && i < 4; ++i) q[i] = node["rotation"][i].number;
  for (int i = 0; node.has("scale") && i < 3; ++i) s[i] = node["scale"][i].number;
  double x = q[0], y = q[1], z = q[2], w = q[3];
  // This is the row-major rotation of a unit quaternion; for example, q = (0, 0, 0.7071, 0.7071)
  // is a 90° turn about z, and its first column is (0, 1, 0).
  double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                    {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                    {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m[col * 4 + row] = r[row][col] * s[col];
  // The translation fills the last column, indices 12 to 14, with 1 at the corner.
  m[12] = t[0], m[13] = t[1], m[14] = t[2], m[15] = 1;
  return m;
}

// Applies node's world matrix (its ancestors' matrices first) to a point.
D3DXVECTOR3 WorldPoint(const qvtest::CGltfFile& gltf, int node, const double* p) {
  // The -1 parent of a root ends the walk.
  std::vector<int> parents = gltf.Parents();
  double v[4] = {p[0], p[1], p[2], 1};
  // Applies the node's own matrix first and then each ancestor's in turn, which is the product
  // from root down to local applied to p.
  for (int n = node; n >= 0; n = parents[n]) {
    std::vector<double> m = LocalMatrix(gltf.Json()["nodes"][n]);
    double out[4] = {0, 0, 0, 0};
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) out[row] += m[col * 4 + row] * v[col];
    std::copy(out, out + 4, v);
  }
  return D3DXVECTOR3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

// A model may name any file as its image; only files inside its own folder
// are copied beside the scene. Others are refused by name, with a warning,
// and the conversion goes on without that map.
TEST(Qv3ddConvert, ImagesOutsideTheModelsFolderAreNotCopied) {
  const qvtest::CTempFolder temp("qv3dd-outside");
  const fs::path dir = temp.Path();
  fs::create_directories(dir / "model" / "maps");
  fs::create_directories(dir / "out");
  std::ofstream(dir / "secret.png") << "a file beside the model's folder";
  std::ofstream(dir / "model" / "maps" / "wood.png") << "not read by the converter";
  fs::create_symlink(dir / "secret.png", dir / "model" / "link.png");
  // Only a path that stays inside the model's folder is copied; a climb out with "..", an absolute
  // path, and a symlink whose target lies outside are all refused.
  const struct {
    const char* map;
    bool copied;
  } cases[] = {
      {"maps/wood.png", true},
      {"../secret.png", false},
      {nullptr, false},  // the absolute path of secret.png
      {"link.png", false},
  };
  for (const auto& c : cases) {
    const std::string map = c.map ? c.map : (dir / "secret.png").string();
    SCOPED_TRACE(map);
    // The MTL and OBJ are rewritten each round so the material names that round's map; the OBJ is
    // one textured triangle.
    std::ofstream(dir / "model" / "tri.mtl") << "newmtl Paint\nKd 1 1 1\nmap_Kd " << map << "\n";
    std::ofstream(dir / "model" / "tri.obj") << "mtllib tri.mtl\nv 0 0 1\nv 1 0 1\nv 0 1 1\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                             << "usemtl Paint\nf 1/1 2/2 3/3\n";
    // The output folder is emptied so a map copied in an earlier round cannot make the exists
    // check pass.
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    std::ostringstream warnings;
    qv3dd::CConverter converter(warnings);
    ASSERT_EQ(converter.Convert((dir / "model" / "tri.obj").string(), (dir / "out" / "tri.3dd").string(), {}), 0)
        << converter.Error();
    size_t maps = 0;
    for (const qv3dd::_sOutMaterial& m : converter.Scene().vMaterials)
      if (m.strName == "Paint") maps = m.vMaps.size();
    // Only the file name is checked, because a copied map lands directly in the output folder.
    const fs::path name = fs::path(map).filename();
    EXPECT_EQ(fs::exists(dir / "out" / name), c.copied);
    EXPECT_EQ(maps, c.copied ? 1u : 0u);
    if (!c.copied) {
      EXPECT_THAT(warnings.str(), ::testing::HasSubstr("image '" + map + "' lies outside the model's folder"));
    }
  }
}

}  // namespace

TEST(Qv3ddConvert, EveryTestModelConvertsIntoAFileTheReaderTakes) {
  NEED_TEST_MODELS();
  // Walks every .gltf and .glb under the models folder. Models in a LightsValidator folder must
  // fail with a read error, and all others must convert into a file with at least one object.
  for (const auto& entry : fs::recursive_directory_iterator(Model(""))) {
    std::string ext = entry.path().extension().string();
    if (ext != ".gltf" && ext != ".glb") continue;
    SConverted c = Convert(entry.path().string());
    if (entry.path().parent_path().filename() == "LightsValidator") {
      // Lights without a scene: nothing to convert, and said so.
      EXPECT_EQ(c.result, 1) << entry.path();
      EXPECT_THAT(c.error, ::testing::HasSubstr("cannot read")) << entry.path();
      continue;
    }
    EXPECT_EQ(c.result, 0) << entry.path() << ": " << c.error;
    EXPECT_FALSE(c.scene.objects.empty()) << entry.path();
  }
}

// Node hierarchy, vertex and face counts and world positions, mirrored in z.
TEST(Qv3ddConvert, MeshesAndHierarchyMatchTheGltf) {
  NEED_TEST_MODELS();
  for (const char* model : {"Box/Box.glb", "BoxAnimated/BoxAnimated.glb", "SimpleMeshes/SimpleMeshes.gltf",
                            "BoxTextured/BoxTextured.glb"}) {
    qvtest::CGltfFile gltf;
    ASSERT_TRUE(gltf.Load(Model(model))) << model;
    SConverted c = Convert(Model(model));
    ASSERT_EQ(c.result, 0) << c.error;
    std::vector<int> parents = gltf.Parents();
    const qvtest::SJsonValue& nodes = gltf.Json()["nodes"];
    for (size_t n = 0; n < nodes.items.size(); ++n) {
      const SObject* o = c.scene.Find(gltf.NodeName(static_cast<int>(n)));
      ASSERT_NE(o, nullptr) << model << " node " << n;
      const SObject* parent = nullptr;
      // The parent is matched by node id, not by name; a root has parent -1 and compares as an
      // empty name.
      for (const SObject& p : c.scene.objects)
        if (o->parent >= 0 && p.node == o->parent) parent = &p;
      EXPECT_EQ(parent ? parent->name : "", parents[n] < 0 ? "" : gltf.NodeName(parents[n])) << model << " node " << n;
      if (!nodes[n].has("mesh")) continue;
      size_t vertices = 0, faces = 0;
      const qvtest::SJsonValue& mesh = gltf.Json()["meshes"][nodes[n]["mesh"].Int()];
      for (const qvtest::SJsonValue& prim : mesh["primitives"].items) {
        int positions = prim["attributes"]["POSITION"].Int();
        vertices += gltf.Count(positions);
        // The triangle count comes from the index count, or from the vertex count when a primitive
        // has no indices; for example, 36 indices give 12 faces.
        faces += (prim.has("indices") ? gltf.Count(prim["indices"].Int()) : gltf.Count(positions)) / 3;
      }
      EXPECT_EQ(o->positions.size(), vertices) << model << " node " << n;
      EXPECT_EQ(o->faces, faces) << model << " node " << n;
      // The first position of the first part, in world space, z mirrored.
      std::vector<double> p = gltf.Accessor(mesh["primitives"][0]["attributes"]["POSITION"].Int());
      // The converted vertices are expected in world space with z negated, so the node's whole
      // ancestry is applied to the glTF position.
      D3DXVECTOR3 world = WorldPoint(gltf, static_cast<int>(n), p.data());
      EXPECT_NEAR(o->positions[0].x, world.x, 1e-4) << model;
      EXPECT_NEAR(o->positions[0].y, world.y, 1e-4) << model;
      EXPECT_NEAR(o->positions[0].z, -world.z, 1e-4) << model;
      const qvtest::SJsonValue& attributes = mesh["primitives"][0]["attributes"];
      if (attributes.has("TEXCOORD_0")) {
        // Stored with v counted from the bottom; the loader turns it back.
        std::vector<double> uv = gltf.Accessor(attributes["TEXCOORD_0"].Int());
        ASSERT_FALSE(o->texIndices.empty());
        // The first face's first texture index picks the converted coordinate, which is compared
        // with the glTF coordinate of the first index.
        const D3DXVECTOR2& first = o->coords[o->texIndices[0].a];
        std::vector<double> indices = gltf.Accessor(mesh["primitives"][0]["indices"].Int());
        int v0 = static_cast<int>(indices[0]);
        EXPECT_NEAR(first.x, uv[2 * v0], 1e-5);
        EXPECT_NEAR(first.y, 1.0 - uv[2 * v0 + 1], 1e-5);
      }
    }
  }
}

// Key counts, kinds and first and last keys against the animation samplers.
TEST(Qv3ddConvert, KeysFollowTheGltfSamplers) {
  NEED_TEST_MODELS();
  for (const char* model : {"BoxAnimated/BoxAnimated.glb", "InterpolationTest/InterpolationTest.glb",
                            "AnimatedTriangle/AnimatedTriangle.gltf"}) {
    qvtest::CGltfFile gltf;
    ASSERT_TRUE(gltf.Load(Model(model)));
    SConverted c = Convert(Model(model));
    ASSERT_EQ(c.result, 0) << c.error;
    for (const qvtest::SJsonValue& anim : gltf.Json()["animations"].items)
      for (const qvtest::SJsonValue& channel : anim["channels"].items) {
        const qvtest::SJsonValue& sampler = anim["samplers"][channel["sampler"].Int()];
        std::string path = channel["target"]["path"].text, mode = sampler["interpolation"].text;
        const SObject* o = c.scene.Find(gltf.NodeName(channel["target"]["node"].Int()));
        ASSERT_NE(o, nullptr);
        std::vector<double> times = gltf.Accessor(sampler["input"].Int());
        std::vector<double> values = gltf.Accessor(sampler["output"].Int());
        size_t n = times.size();
        // A track with fewer than two keys has no range to check.
        if (n < 2) continue;
        int width = path == "rotation" ? 4 : 3;
        bool cubic = mode == "CUBICSPLINE";
        const STrack* t = o->Track(path == "translation" ? TRACK_POSITION
                                   : path == "rotation"  ? TRACK_ROTATION
                                                         : TRACK_SCALE);
        ASSERT_NE(t, nullptr) << model << " " << o->name << " " << path;
        const char* where = o->name.c_str();
        // A stepped sampler becomes two keys per glTF key, so each value holds until the next
        // key's time.
        EXPECT_EQ(t->keys.size(), mode == "STEP" ? 2 * n : n) << where << " " << path << " " << mode;
        uint32_t kind = path == "translation" ? (cubic ? KEY_BEZIER_POSITION : KEY_LINEAR_POSITION)
                        : path == "rotation"  ? KEY_LINEAR_ROTATION
                                              : KEY_LINEAR_SCALE;
        EXPECT_EQ(t->kind, kind) << where << " " << path;
        EXPECT_EQ(t->keys.front().iTime, std::lround(times.front() * 1000)) << where;
        // A stepped track holds its last value one millisecond longer.
        EXPECT_EQ(t->keys.back().iTime, std::lround(times.back() * 1000) + (mode == "STEP" ? 1 : 0)) << where;
        // Values of the first and last key; cubic splines hold (in tangent, value, out tangent).
        for (size_t k : {size_t(0), n - 1}) {
          // In a cubic spline each key spans three entries (in tangent, value, out tangent), so
          // the value starts at (3k + 1) * width; for example, key 2 of a translation starts at
          // 21.
          size_t at = cubic ? (3 * k + 1) * width : k * width;
          const _s3ddKey& key = k == 0 ? t->keys.front() : t->keys.back();
          // Mirroring z: positions negate z, rotations negate x and y and keep z and w, and scales
          // are left as they are.
          double mirror[4] = {1, 1, -1, 1};
          if (path == "rotation") mirror[0] = mirror[1] = -1, mirror[2] = 1;
          if (path == "scale") mirror[2] = 1;
          for (int i = 0; i < width; ++i)
            EXPECT_NEAR(key.afValue[i], mirror[i] * values[at + i], 1e-5) << where << " " << path;
          if (cubic && path == "translation")
            for (int i = 0; i < 3; ++i) {
              // Tangents are divided by 1000, in step with key times that are counted in
              // milliseconds instead of seconds.
              EXPECT_NEAR(key.afValue[3 + i], mirror[i] * values[3 * k * width + i] / 1000, 1e-6) << where;
              EXPECT_NEAR(key.afValue[6 + i], mirror[i] * values[(3 * k + 2) * width + i] / 1000, 1e-6) << where;
            }
        }
        if (mode == "STEP") {  // the old value, then the new one, at each key's time
          // Keys 2k - 1 and 2k share one time, so the old value ends and the new one starts at the
          // same millisecond.
          for (size_t k = 1; k < n; ++k) EXPECT_EQ(t->keys[2 * k - 1].iTime, t->keys[2 * k].iTime) << where;
        }
      }
  }
}

TEST(Qv3ddConvert, DroppedFeaturesAreSaidOnceEach) {
  NEED_TEST_MODELS();
  SConverted c = Convert(Model("InterpolationTest/InterpolationTest.glb"));
  ASSERT_EQ(c.result, 0);
  // Each dropped feature is warned about once however often it occurs; a second search starting
  // just past the first match must find nothing.
  for (const char* said : {"cubic-spline rotation keys are written as linear keys", "PBR parameters"}) {
    size_t first = c.warnings.find(said);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(c.warnings.find(said, first + 1), std::string::npos) << said;
  }
}

// Every bone id of a skin is the node id of one of the skin's joints.
TEST(Qv3ddConvert, SkinsNameTheirJointsAsBones) {
  NEED_TEST_MODELS();
  for (const char* model : {"SimpleSkin/SimpleSkin.gltf", "RiggedSimple/RiggedSimple.glb", "CesiumMan/CesiumMan.glb"}) {
    qvtest::CGltfFile gltf;
    ASSERT_TRUE(gltf.Load(Model(model)));
    SConverted c = Convert(Model(model));
    ASSERT_EQ(c.result, 0) << c.error;
    std::set<int> jointIds;
    for (const qvtest::SJsonValue& j : gltf.Json()["skins"][0]["joints"].items) {
      const SObject* o = c.scene.Find(gltf.NodeName(j.Int()));
      ASSERT_NE(o, nullptr);
      // Bone ids are node ids and must stay under 256.
      EXPECT_LT(o->node, 256);
      jointIds.insert(o->node);
    }
    std::set<int> bones;
    for (const SObject& o : c.scene.objects) {
      if (o.bones.empty()) continue;
      EXPECT_EQ(o.parent, -1) << "a skinned mesh is placed by its bones alone";
      bones.insert(o.bones.begin(), o.bones.end());
    }
    EXPECT_FALSE(bones.empty()) << model;
    // Every bone any vertex names must be one of the first skin's joints.
    for (int b : bones) EXPECT_TRUE(jointIds.count(b)) << model << " bone " << b;
  }
}

TEST(Qv3ddConvert, MoreBonesThanTheFileNamesAreRefused) {
  // 300 joints, vertex i bound to joint i; buffers inline as base64.
  const int joints = 300;
  std::vector<unsigned char> bin;
  auto put = [&](const void* p, size_t n) {
    const unsigned char* bytes = static_cast<const unsigned char*>(p);
    bin.insert(bin.end(), bytes, bytes + n);
  };
  // The single buffer is laid out as 300 positions × 12 = 3600 bytes, then joints × 8 = 2400 from
  // offset 3600, weights × 16 = 4800 from 6000, and matrices × 64 = 19200 from 10800, for 30000
  // bytes in all.
  for (int i = 0; i < joints; ++i) {
    // Positions sit on a grid three wide, so x runs 0 to 2 and y runs 0 to 99, matching the
    // accessor's declared min and max.
    float p[3] = {static_cast<float>(i % 3), static_cast<float>(i / 3), 0};
    put(p, 12);
  }
  for (int i = 0; i < joints; ++i) {
    uint16_t j[4] = {static_cast<uint16_t>(i), 0, 0, 0};
    put(j, 8);
  }
  for (int i = 0; i < joints; ++i) {
    float w[4] = {1, 0, 0, 0};
    put(w, 16);
  }
  for (int i = 0; i < joints; ++i) {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    put(m, 64);
  }
  static const char* kTable = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  // 30000 bytes: whole groups of three, so no padding.
  for (size_t i = 0; i < bin.size(); i += 3) {
    // Three bytes make 24 bits, which are read as four 6-bit table indices starting from the top
    // bits.
    uint32_t v = bin[i] << 16 | bin[i + 1] << 8 | bin[i + 2];
    for (int k = 0; k < 4; ++k) b64 += kTable[(v >> (18 - 6 * k)) & 63];
  }
  std::ostringstream nodes, list;
  // Node 0 carries the mesh and the skin, and nodes 1 to 300 are empty joints; all 301 nodes are
  // listed as roots of the scene.
  nodes << R"({"mesh":0,"skin":0})";
  for (int i = 1; i <= joints; ++i) nodes << ",{}", list << (i > 1 ? "," : "") << i;
  std::ostringstream json;
  json << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0)";
  for (int i = 1; i <= joints; ++i) json << "," << i;
  json
      << R"(]}],"nodes":[)" << nodes.str() << R"(],"skins":[{"joints":[)" << list.str()
      << R"(],"inverseBindMatrices":3}],)"
      << R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2}}]}],)"
      << R"("buffers":[{"byteLength":)" << bin.size() << R"(,"uri":"data:application/octet-stream;base64,)" << b64
      << R"("}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":3600},)"
      << R"({"buffer":0,"byteOffset":3600,"byteLength":2400},{"buffer":0,"byteOffset":6000,"byteLength":4800},)"
      << R"({"buffer":0,"byteOffset":10800,"byteLength":19200}],)"
      << R"("accessors":[{"bufferView":0,"componentType":5126,"count":300,"type":"VEC3","min":[0,0,0],"max":[2,99,0]},)"
      << R"({"bufferView":1,"componentType":5123,"count":300,"type":"VEC4"},)"
      << R"({"bufferView":2,"componentType":5126,"count":300,"type":"VEC4"},)"
      << R"({"bufferView":3,"componentType":5126,"count":300,"type":"MAT4"}]})";
  const qvtest::CTempFolder dir("qv3dd-bones");
  fs::path path = dir / "bones.gltf";
  std::ofstream(path) << json.str();
  SConverted c = Convert(path.string());
  EXPECT_EQ(c.result, 1);
  EXPECT_THAT(c.error, ::testing::HasSubstr("300 bones; a 3dd file holds at most 256"));
}

// A chain of 20,000 glTF nodes ran the import library's stack out: a scene
// holds no chain that deep, so the model is refused before it is read.
TEST(Qv3ddConvert, NodesNestedDeeperThanASceneHoldsAreRefusedUnread) {
  const int depth = 20000;
  std::ostringstream json;
  json << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[)";
  // Node i has node i + 1 as its only child, which makes a chain 20000 levels deep; the last node
  // closes it empty.
  for (int i = 0; i + 1 < depth; ++i) json << R"({"children":[)" << i + 1 << "]},";
  json << "{}]}";
  const qvtest::CTempFolder dir("qv3dd-deep");
  const fs::path path = dir / "deep.gltf";
  std::ofstream(path) << json.str();
  SConverted c = Convert(path.string());
  EXPECT_EQ(c.result, 1);
  EXPECT_THAT(c.error, ::testing::HasSubstr("nested more than 1000 deep; a 3dd scene holds at most 1000 levels"));
}

TEST(Qv3ddConvert, ModelsWithoutCameraOrLightGetNamedDefaults) {
  NEED_TEST_MODELS();
  SConverted c = Convert(Model("Box/Box.glb"));
  ASSERT_EQ(c.result, 0);
  const SObject* camera = c.scene.Find("DefaultCamera");
  const SObject* light = c.scene.Find("DefaultLight");
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(camera->kind, "camera");
  EXPECT_EQ(light->kind, "light");
  EXPECT_THAT(c.warnings, ::testing::HasSubstr("'DefaultCamera'"));
  // The source's front is its +z, the player's -z: the camera looks along +z at
  // the box's centre from beyond its nearest face.
  float nearest = 1e30f;
  for (const SObject& o : c.scene.objects)
    for (const D3DXVECTOR3& p : o.positions) nearest = std::min(nearest, p.z);
  // The camera sits in front of the nearest face with the same x and y as its target, so it looks
  // straight along +z; the light must sit above it.
  EXPECT_LT(camera->position.z, nearest);
  EXPECT_NEAR(camera->position.x, camera->target.x, 1e-5);
  EXPECT_NEAR(camera->position.y, camera->target.y, 1e-5);
  EXPECT_GT(light->position.y, camera->position.y);

  qv3dd::_sConvertOptions none;
  // Both defaults can be switched off, and then neither object is written.
  none.bNoCamera = none.bNoLight = true;
  SConverted bare = Convert(Model("Box/Box.glb"), none);
  EXPECT_EQ(bare.scene.Find("DefaultCamera"), nullptr);
  EXPECT_EQ(bare.scene.Find("DefaultLight"), nullptr);
}

TEST(Qv3ddConvert, CamerasKeepTheirPlaceAndLookAlongTheirNode) {
  NEED_TEST_MODELS();
  qvtest::CGltfFile gltf;
  ASSERT_TRUE(gltf.Load(Model("Cameras/Cameras.gltf")));
  SConverted c = Convert(Model("Cameras/Cameras.gltf"));
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.scene.Find("DefaultCamera"), nullptr);
  const qvtest::SJsonValue& nodes = gltf.Json()["nodes"];
  int cameras = 0;
  for (size_t n = 0; n < nodes.items.size(); ++n) {
    if (!nodes[n].has("camera")) continue;
    ++cameras;
    const SObject* o = c.scene.Find(gltf.NodeName(static_cast<int>(n)));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->kind, "camera");
    // glTF cameras look down their local -z axis, so mapping (0, 0, -1) through the node gives a
    // point straight ahead of the eye.
    const double origin[3] = {0, 0, 0}, ahead[3] = {0, 0, -1};
    D3DXVECTOR3 eye = WorldPoint(gltf, static_cast<int>(n), origin);
    D3DXVECTOR3 at = WorldPoint(gltf, static_cast<int>(n), ahead);
    EXPECT_NEAR(o->position.x, eye.x, 1e-5);
    EXPECT_NEAR(o->position.y, eye.y, 1e-5);
    EXPECT_NEAR(o->position.z, -eye.z, 1e-5);
    // The expected direction negates its z difference, as converted positions do, so both vectors
    // are in the player's space.
    D3DXVECTOR3 look = o->target - o->position, want(at.x - eye.x, at.y - eye.y, eye.z - at.z);
    D3DXVec3Normalize(&look, &look), D3DXVec3Normalize(&want, &want);
    // Only directions are compared: the two vectors are normalised, and their dot product is 1
    // when they point the same way.
    EXPECT_NEAR(D3DXVec3Dot(&look, &want), 1.0f, 1e-5);
  }
  EXPECT_EQ(cameras, 2);
}

TEST(Qv3ddDump, ListsASoundFileAndStopsAtTheFaultOfADamagedOne) {
  NEED_TEST_MODELS();
  SConverted c = Convert(Model("CesiumMan/CesiumMan.glb"));
  ASSERT_EQ(c.result, 0);
  std::ostringstream sound;
  // A whole converted file dumps with result 0 and lists its skin and its rotation keys.
  EXPECT_EQ(qv3dd::C3ddDumper(sound).Dump(c.file), 0);
  EXPECT_THAT(sound.str(), ::testing::HasSubstr("CHUNK_SKIN"));
  EXPECT_THAT(sound.str(), ::testing::HasSubstr("skinned vertices"));
  EXPECT_THAT(sound.str(), ::testing::HasSubstr("rotation keys: 48 KEY_LINEAR_ROTATION, first"));

  std::vector<unsigned char> damaged(c.file.begin(), c.file.begin() + c.file.size() / 2);
  // The root's length must say what is left, or the reader stops at once.
  uint32_t size = static_cast<uint32_t>(damaged.size());
  // The length is written low byte first into bytes 2 to 5; for example, 0x1234 becomes 34 12 00
  // 00.
  for (int i = 0; i < 4; ++i) damaged[2 + i] = static_cast<unsigned char>(size >> (8 * i));
  std::ostringstream listing;
  EXPECT_EQ(qv3dd::C3ddDumper(listing).Dump(damaged), 1);
  // The dump still lists the chunks before the cut, then names the offset of the fault.
  EXPECT_THAT(listing.str(), ::testing::HasSubstr("CHUNK_MATERIAL_LIST"));
  EXPECT_THAT(listing.str(), ::testing::HasSubstr("\nfault at offset "));
}

// Another format through the same mapping: an OBJ triangle with a material
// whose diffuse and opacity maps are copied beside the scene.
TEST(Qv3ddConvert, ObjModelsConvertWithTheirMaps) {
  const qvtest::CTempFolder dir("qv3dd-obj");
  fs::create_directories(dir / "out");
  // Kd 0.5 0.25 1 gives a green value of 0.25, and map_Kd and map_d must come out as a diffuse map
  // and an opacity map, in that order.
  std::ofstream(dir / "tri.mtl") << "newmtl Paint\nKd 0.5 0.25 1\nmap_Kd wood.png\nmap_d mask.png\n";
  std::ofstream(dir / "wood.png") << "not read by the converter";
  std::ofstream(dir / "mask.png") << "not read by the converter";
  std::ofstream(dir / "tri.obj") << "mtllib tri.mtl\nv 0 0 1\nv 1 0 1\nv 0 1 1\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n"
                                 << "usemtl Paint\nf 1/1/1 2/2/1 3/3/1\n";
  std::ostringstream warnings;
  qv3dd::CConverter converter(warnings);
  ASSERT_EQ(converter.Convert((dir / "tri.obj").string(), (dir / "out" / "tri.3dd").string(), {}), 0)
      << converter.Error();
  EXPECT_TRUE(fs::exists(dir / "out" / "wood.png"));
  EXPECT_TRUE(fs::exists(dir / "out" / "mask.png"));
  const qv3dd::_sOutScene& scene = converter.Scene();
  bool painted = false;
  for (const qv3dd::_sOutMaterial& m : scene.vMaterials) {
    if (m.strName != "Paint") continue;
    painted = true;
    EXPECT_FLOAT_EQ(m.props.afDiffuse[1], 0.25f);
    ASSERT_EQ(m.vMaps.size(), 2u);
    EXPECT_EQ(m.vMaps[0].ucKind, MAP_DIFFUSE);
    EXPECT_EQ(m.vMaps[0].strPath, "wood.png");
    EXPECT_EQ(m.vMaps[1].ucKind, MAP_OPACITY);
  }
  EXPECT_TRUE(painted);
  bool found = false;
  for (const qv3dd::_sOutObject& o : scene.vObjects)
    if (o.eKind == qv3dd::OUT_MESH) {
      found = true;
      ASSERT_EQ(o.vPositions.size(), 3u);
      // OBJ z = 1 becomes -1, and normals are mirrored the same way.
      EXPECT_FLOAT_EQ(o.vPositions[0].z, -1.0f);  // z mirrored
      ASSERT_EQ(o.vNormals.size(), 3u);
      EXPECT_FLOAT_EQ(o.vNormals[0].z, -1.0f);
    }
  EXPECT_TRUE(found);
}
