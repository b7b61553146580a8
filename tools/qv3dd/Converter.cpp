// "qv3dd convert". assimp hands over a right-handed, y-up scene whose viewer
// looks down -z; the player is left-handed and looks down +z. Mirroring z
// (x, y, z) -> (x, y, -z) maps one onto the other: positions and directions
// flip z, quaternions (x, y, z, w) become (-x, -y, z, w), matrices M become
// S·M·S transposed to row vectors. The mirror turns the winding round as well,
// and the loader turns it back (it swaps two corners of every face), so faces
// keep assimp's corner order.
#include "tools/qv3dd/Converter.h"

#include <assimp/postprocess.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "tools/qv3dd/GltfAnimation.h"

using namespace qvengine;
namespace fs = std::filesystem;

namespace qv3dd {

namespace {

// Negating z maps assimp's right-handed space onto the player's left-handed one, for points and
// directions alike: (1, 2, 3) becomes (1, 2, -3).
D3DXVECTOR3 Mirror(const aiVector3D& v) { return D3DXVECTOR3(v.x, v.y, -v.z); }

// Mirroring z reverses the sense of rotations about x and y but not about z, hence (-x, -y, z, w).
// A turn of θ about y comes out as -θ about y.
D3DXQUATERNION Mirror(const aiQuaternion& q) { return D3DXQUATERNION(-q.x, -q.y, q.z, q.w); }

// S·A·S with S = diag(1, 1, -1, 1), transposed into D3DX's row-vector layout.
D3DXMATRIX Mirror(const aiMatrix4x4& a) {
  // Entry (i, j) takes a[j][i] for the transpose, negated only when exactly one of i and j is the
  // z index 2. A translation (tx, ty, tz) in a's last column lands in row 3 as (tx, ty, -tz). The
  // z diagonal keeps its sign because (-1)(-1) = 1.
  static const float s[4] = {1, 1, -1, 1};
  D3DXMATRIX d;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) d.m[i][j] = s[i] * s[j] * a[j][i];
  return d;
}

// Positions of cameras, lights and targets are stored as pure translation matrices whose row 3
// (_41 to _43) holds the point, as AddDefaultLight reads them back.
D3DXMATRIX Translation(const D3DXVECTOR3& v) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, v.x, v.y, v.z);
  return m;
}

// Rounds to the nearest millisecond: 30 ticks at 24 ticks per second gives 1250 ms. ticksPerSecond
// is positive for every stored channel, since CollectAnimations replaces 0 or less with 25.
int32_t Ms(double ticks, double ticksPerSecond) {
  return static_cast<int32_t>(std::lround(ticks / ticksPerSecond * 1000.0));
}

// Linear scan for the last key at or before tick, with keys taken as sorted by time. For times 0,
// 10, 20: tick 15 gives 1, tick 20 gives 2, and any tick before 0 gives 0. NodeLocal calls it only
// when count is non-zero.
template <class Key>
size_t KeyBefore(const Key* keys, unsigned count, double tick) {
  size_t i = 0;
  while (i + 1 < count && keys[i + 1].mTime <= tick) ++i;
  return i;
}

// Clamps to a key's value before the first key and at or after the last, and blends linearly in
// between. Keys (0 → 0) and (10 → 4) at tick 2.5 give f = 0.25 and the value 1.
aiVector3D Sample(const aiVectorKey* keys, unsigned count, double tick) {
  size_t i = KeyBefore(keys, count, tick);
  if (i + 1 >= count || tick <= keys[i].mTime) return keys[i].mValue;
  double f = (tick - keys[i].mTime) / (keys[i + 1].mTime - keys[i].mTime);
  return keys[i].mValue + (keys[i + 1].mValue - keys[i].mValue) * static_cast<float>(f);
}

// Same bracketing as the vector overload, using assimp's quaternion interpolation between the two
// keys.
aiQuaternion Sample(const aiQuatKey* keys, unsigned count, double tick) {
  size_t i = KeyBefore(keys, count, tick);
  if (i + 1 >= count || tick <= keys[i].mTime) return keys[i].mValue;
  double f = (tick - keys[i].mTime) / (keys[i + 1].mTime - keys[i].mTime);
  aiQuaternion out;
  aiQuaternion::Interpolate(out, keys[i].mValue, keys[i + 1].mValue, static_cast<float>(f));
  return out;
}

// Callers pass 3 (position), 4 (rotation), 7 (scale) or 9 (Bezier position) values, copied to the
// front of afValue. The remaining entries keep what _s3ddKey's own initialisation gives them.
_s3ddKey Key(int32_t ms, std::initializer_list<float> values) {
  _s3ddKey key;
  key.iTime = ms;
  std::copy(values.begin(), values.end(), key.afValue.begin());
  return key;
}

float Length(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// Keeps the message in m_strError and returns 1, so error paths read "return Fail(...)". A later
// Fail replaces an earlier message.
int CConverter::Fail(const std::string& message) {
  m_strError = message;
  return 1;
}

// Each distinct message is printed once per converter, however many materials, meshes or nodes
// raise it. The check is a linear search over all earlier warnings.
void CConverter::Warn(const std::string& message) {
  if (std::find(m_vWarned.begin(), m_vWarned.end(), message) != m_vWarned.end()) return;
  m_vWarned.push_back(message);
  m_Warnings << "qv3dd: warning: " << message << "\n";
}

// The steps depend on their order. Channels are matched to collected nodes by name, so nodes come
// first. Node ids must exist before objects record node and parent ids. The default camera and
// light need the box BuildMesh grows and the ids already taken. The light also aims over the first
// camera, so the camera is added before it. Returns 0, or 1 with m_strError set.
int CConverter::Convert(const std::string& input, const std::string& output, const _sConvertOptions& options) {
  m_Options = options;
  std::string ext = fs::path(input).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  // The extension is compared case-insensitively, so "Model.GLB" counts as glTF. Only glTF input
  // gets the depth check and the interpolation modes read from the file itself.
  m_bGltf = ext == ".gltf" || ext == ".glb";
  // assimp walks a glTF node tree recursively: a chain of 20,000 nodes runs
  // its stack out. A scene cannot hold such a chain, so it is refused unread.
  int depth = 0;
  std::string depthError;
  // Only a depth that was read successfully and exceeds k3ddMaxHierarchyDepth refuses the file. If
  // reading the depth fails, assimp is left to read it.
  if (m_bGltf && ReadGltfNodeDepth(input, k3ddMaxHierarchyDepth, depth, depthError) == 0 &&
      depth > k3ddMaxHierarchyDepth)
    return Fail("the model's nodes are nested more than " + std::to_string(k3ddMaxHierarchyDepth) +
                " deep; a 3dd scene holds at most " + std::to_string(k3ddMaxHierarchyDepth) + " levels");
  // The importer owns the scene it returns, so m_pScene is valid only while this local lives.
  // Every step that reads it therefore runs inside this call.
  Assimp::Importer importer;
  // A source without normals gets smooth ones here: the normals the player
  // computes for a mesh without them point away from its front faces, so such
  // a model would show lit from behind.
  m_pScene = importer.ReadFile(input, aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_GenSmoothNormals);
  if (!m_pScene || !m_pScene->mRootNode) return Fail("cannot read '" + input + "': " + importer.GetErrorString());
  if (m_bGltf) {
    std::string error;
    // A failed read only warns. BuildTracks falls back to a default _sPathInterpolation for any
    // node and path without an entry.
    if (ReadGltfInterpolations(input, m_mInterpolations, error) != 0) Warn(error + "; all keys are written as linear");
  }
  // -1 marks "no parent". Nodes are appended in depth-first preorder, so a parent's index is
  // always below its children's.
  CollectNodes(m_pScene->mRootNode, -1);
  CollectAnimations();
  if (AssignNodeIds() != 0) return 1;
  ConvertMaterials(input, output);
  BuildObjects();
  if (!m_Options.bNoCamera && m_pScene->mNumCameras == 0) AddDefaultCamera();
  if (!m_Options.bNoLight && m_pScene->mNumLights == 0) AddDefaultLight();
  std::vector<unsigned char> file = Write3dd(m_Scene);
  std::ofstream out(output, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out.good()) return Fail("cannot write '" + output + "'");
  return 0;
}

// Appends each kept node with the index of its nearest kept ancestor. When the root is skipped,
// its children get -1 and become top-level. For duplicated names, m_mNodeByName keeps the first
// node, because emplace does not overwrite.
void CConverter::CollectNodes(const aiNode* node, int parent) {
  // The root that assimp adds above a file's top nodes carries nothing: leave it out.
  bool skip = node == m_pScene->mRootNode && node->mTransformation.IsIdentity() && node->mNumMeshes == 0 &&
              node->mNumChildren > 0;
  // The empty root is kept after all when an animation channel targets it by name; otherwise that
  // motion would have no node to land on.
  for (unsigned a = 0; skip && a < m_pScene->mNumAnimations; ++a)
    for (unsigned c = 0; c < m_pScene->mAnimations[a]->mNumChannels; ++c)
      if (m_pScene->mAnimations[a]->mChannels[c]->mNodeName == node->mName) skip = false;
  int index = parent;
  if (!skip) {
    index = static_cast<int>(m_vNodes.size());
    m_vNodes.push_back({node, parent});
    m_mNodeByName.emplace(node->mName.C_Str(), index);
  }
  for (unsigned i = 0; i < node->mNumChildren; ++i) CollectNodes(node->mChildren[i], index);
}

void CConverter::CollectAnimations() {
  // A 3dd file has one timeline: every animation plays on it, and a node
  // animated by several keeps the first.
  std::set<std::string> dropped;
  for (unsigned a = 0; a < m_pScene->mNumAnimations; ++a) {
    const aiAnimation* anim = m_pScene->mAnimations[a];
    // A tick rate of 0 or less is taken as 25 ticks per second.
    double tps = anim->mTicksPerSecond > 0 ? anim->mTicksPerSecond : 25.0;
    for (unsigned c = 0; c < anim->mNumChannels; ++c) {
      auto node = m_mNodeByName.find(anim->mChannels[c]->mNodeName.C_Str());
      // Channels naming no collected node (the skipped root, or an unknown name) are ignored.
      if (node == m_mNodeByName.end()) continue;
      // Only the clashing channels are left out; the animation's other channels stay. The
      // animation is named once in the warning, however many of its channels clash.
      if (!m_mChannels.emplace(node->second, std::make_pair(anim->mChannels[c], tps)).second)
        dropped.insert(anim->mName.C_Str());
    }
  }
  for (const std::string& name : dropped)
    Warn("animation '" + name +
         "' moves nodes that an earlier animation already moves: dropped (a 3dd file has one timeline)");
}

// Bones are numbered first so their ids fit a byte: bones sorted by node index get 0 to n-1, then
// nodes still without an id follow in m_vNodes order. With bones at indices 5 and 2 among 7 nodes,
// node 2 gets 0, node 5 gets 1, and nodes 0, 1, 3, 4, 6 get 2 to 6.
int CConverter::AssignNodeIds() {
  // Skin chunks name bones by node id in one byte: bones take the first ids.
  std::vector<int> bones;
  for (unsigned m = 0; m < m_pScene->mNumMeshes; ++m)
    for (unsigned b = 0; b < m_pScene->mMeshes[m]->mNumBones; ++b) {
      auto node = m_mNodeByName.find(m_pScene->mMeshes[m]->mBones[b]->mName.C_Str());
      // bBone makes a bone shared by several meshes, or named twice, count once.
      if (node == m_mNodeByName.end() || m_vNodes[node->second].bBone) continue;
      m_vNodes[node->second].bBone = true;
      bones.push_back(node->second);
    }
  // One byte numbers 256 bones, ids 0 to 255.
  if (bones.size() > 256)
    return Fail("the model's skins use " + std::to_string(bones.size()) +
                " bones; a 3dd file holds at most 256 (a skin names its bones in one byte)");
  // With at most 32000 nodes, ids run up to 31999, inside int16_t, so next++ cannot overflow.
  if (m_vNodes.size() > 32000) return Fail("the model has more nodes than a 3dd file can number (32000)");
  int16_t next = 0;
  std::sort(bones.begin(), bones.end());
  for (int b : bones) m_vNodes[b].sNodeId = next++;
  for (SNode& n : m_vNodes)
    if (n.sNodeId < 0) n.sNodeId = next++;
  return 0;
}

// ms < 0 asks for the static transform. Otherwise position, rotation and scale each come from
// their keys when the channel has any, and from the decomposed node transform when it has none. A
// channel with rotation keys only keeps the node's own translation and scale. ms 500 at 24 ticks
// per second samples tick 12.
aiMatrix4x4 CConverter::NodeLocal(int index, double ms) const {
  const aiNode* node = m_vNodes[index].pNode;
  auto channel = m_mChannels.find(index);
  if (ms < 0 || channel == m_mChannels.end()) return node->mTransformation;
  const aiNodeAnim* c = channel->second.first;
  double tick = ms / 1000.0 * channel->second.second;
  aiVector3D scale, position;
  aiQuaternion rotation;
  node->mTransformation.Decompose(scale, rotation, position);
  if (c->mNumPositionKeys) position = Sample(c->mPositionKeys, c->mNumPositionKeys, tick);
  if (c->mNumRotationKeys) rotation = Sample(c->mRotationKeys, c->mNumRotationKeys, tick);
  if (c->mNumScalingKeys) scale = Sample(c->mScalingKeys, c->mNumScalingKeys, tick);
  return aiMatrix4x4(scale, rotation, position);
}

// Premultiplies each ancestor's local matrix in assimp's parent × child order, giving root × … ×
// parent × local. Nothing is cached: each call walks the whole chain again.
aiMatrix4x4 CConverter::NodeWorld(int index, double ms) const {
  aiMatrix4x4 world = NodeLocal(index, ms);
  for (int p = m_vNodes[index].iParent; p >= 0; p = m_vNodes[p].iParent) world = NodeLocal(p, ms) * world;
  return world;
}

// Collects the key times, in ms, of the node and every ancestor, since any of them moves its world
// placement. The set sorts them and drops duplicates. Fewer than two distinct times give an empty
// list, so SampleAim then writes no tracks.
std::vector<double> CConverter::AnimatedTimes(int index) const {
  std::set<double> times;
  for (int n = index; n >= 0; n = m_vNodes[n].iParent) {
    auto channel = m_mChannels.find(n);
    if (channel == m_mChannels.end()) continue;
    const aiNodeAnim* c = channel->second.first;
    double tps = channel->second.second;
    for (unsigned i = 0; i < c->mNumPositionKeys; ++i) times.insert(Ms(c->mPositionKeys[i].mTime, tps));
    for (unsigned i = 0; i < c->mNumRotationKeys; ++i) times.insert(Ms(c->mRotationKeys[i].mTime, tps));
    for (unsigned i = 0; i < c->mNumScalingKeys; ++i) times.insert(Ms(c->mScalingKeys[i].mTime, tps));
  }
  if (times.size() < 2) return {};
  return {times.begin(), times.end()};
}

namespace {

// Whether the file, links followed, lies in the folder or below it.
bool InsideFolder(const fs::path& file, const fs::path& folder) {
  // weakly_canonical resolves links and ".." for the parts of the path that exist, so a link is
  // judged by where it leads. An empty folder means the working directory, and any error counts as
  // outside.
  std::error_code fileError, folderError;
  const fs::path inFull = fs::weakly_canonical(file, fileError);
  const fs::path folderFull = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, folderError);
  if (fileError || folderError) return false;
  // lexically_relative is empty when the paths share no base, and starts with ".." when the file
  // lies above the folder. The folder itself gives ".", which passes.
  const fs::path relative = inFull.lexically_relative(folderFull);
  return !relative.empty() && relative.is_relative() && *relative.begin() != "..";
}

}  // namespace

// Returns the file name the material records, or an empty string to drop the map. An embedded
// image is written beside the output as <stem>_<texture index>.<hint>: texture 2 of "scene.3dd"
// with no hint becomes "scene_2.png". An external image is copied beside the output under its own
// file name.
std::string CConverter::ExportImage(const std::string& path, const std::string& input, const std::string& output) {
  fs::path outDir = fs::path(output).parent_path();
  std::string stem = fs::path(output).stem().string();
  if (const aiTexture* tex = m_pScene->GetEmbeddedTexture(path.c_str())) {
    // A non-zero mHeight means assimp holds decoded texels. With mHeight 0, pcData holds the
    // compressed file bytes and mWidth is their count, as written below.
    if (tex->mHeight != 0) {
      Warn("an embedded image stored as raw texels is not written (only PNG or JPEG images are)");
      return "";
    }
    std::string hint = tex->achFormatHint[0] ? tex->achFormatHint : "png";
    int index = 0;
    // The index is found by pointer comparison against the scene's texture list, so the file name
    // matches the texture's position there.
    for (unsigned i = 0; i < m_pScene->mNumTextures; ++i)
      if (m_pScene->mTextures[i] == tex) index = static_cast<int>(i);
    std::string name = stem + "_" + std::to_string(index) + "." + hint;
    std::ofstream out(outDir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(tex->pcData), tex->mWidth);
    return name;
  }
  const fs::path folder = fs::path(input).parent_path();
  fs::path source = folder / path;
  // A model names its images; it has no say over files outside its own
  // folder ("../../etc/passwd", "/etc/hostname", or a link leading out).
  if (!InsideFolder(source, folder)) {
    Warn("image '" + path + "' lies outside the model's folder: not copied, and the material goes without it");
    return "";
  }
  std::string name = source.filename().string();
  std::error_code error;
  // A missing image still returns its name, so the scene references it. An error while checking
  // also lands here.
  if (!fs::exists(source, error)) {
    Warn("image '" + path + "' is missing; the scene names it all the same");
    return name;
  }
  fs::path target = outDir / name;
  // The copy is skipped when the target already is the source (same folder, or a link to it);
  // otherwise an existing target is overwritten.
  if (!fs::exists(target) || !fs::equivalent(source, target, error))
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
  if (error) Warn("cannot copy image '" + source.string() + "' beside the scene: " + error.message());
  return name;
}

// Outputs one material per assimp material, in the same order, so a mesh's mMaterialIndex, written
// with its faces, indexes m_Scene.vMaterials directly. Unnamed materials become "material<i>".
void CConverter::ConvertMaterials(const std::string& input, const std::string& output) {
  for (unsigned i = 0; i < m_pScene->mNumMaterials; ++i) {
    const aiMaterial* mat = m_pScene->mMaterials[i];
    _sOutMaterial out;
    aiString name;
    out.strName = mat->Get(AI_MATKEY_NAME, name) == AI_SUCCESS ? name.C_Str() : "material" + std::to_string(i);
    // Diffuse defaults to grey 0.8 with alpha 1, and specular to black. The PBR base colour wins
    // over the classic diffuse colour, and a missing or black ambient copies the diffuse.
    aiColor4D diffuse(0.8f, 0.8f, 0.8f, 1), ambient, specular(0, 0, 0, 1);
    if (mat->Get(AI_MATKEY_BASE_COLOR, diffuse) != AI_SUCCESS) mat->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
    if (mat->Get(AI_MATKEY_COLOR_AMBIENT, ambient) != AI_SUCCESS || ambient.IsBlack()) ambient = diffuse;
    // Opacity is AI_MATKEY_OPACITY when set, else the diffuse alpha. Below it is floored at 0.001,
    // so a fully transparent material never writes 0, which the loader would not take as alpha.
    float opacity = diffuse.a, shininess = 0, strength = 1, metallic = 0;
    mat->Get(AI_MATKEY_OPACITY, opacity);
    // A material with a metallic factor counts as PBR and gets no specular. Otherwise specular is
    // kept only when both the colour and a positive shininess are present: shininess 60 is written
    // as 2.
    if (mat->Get(AI_MATKEY_METALLIC_FACTOR, metallic) == AI_SUCCESS) {
      Warn(
          "PBR parameters (metallic, roughness, emission, occlusion) are dropped: the file holds a diffuse colour and "
          "maps");
    } else if (mat->Get(AI_MATKEY_COLOR_SPECULAR, specular) == AI_SUCCESS &&
               mat->Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && shininess > 0) {
      mat->Get(AI_MATKEY_SHININESS_STRENGTH, strength);
      out.props.fShininess = shininess / 30.0f;  // the loader's power is shininess × 30
      out.props.fShininessStrength = strength;
    }
    // Only RGB is copied from each colour; alpha reaches the file through fTransparency alone.
    const float* colours[3] = {&ambient.r, &diffuse.r, &specular.r};
    float* targets[3] = {out.props.afAmbient, out.props.afDiffuse, out.props.afSpecular};
    for (int c = 0; c < 3; ++c) std::copy(colours[c], colours[c] + 3, targets[c]);
    // The loader takes a non-zero transparency as the colours' alpha.
    if (opacity < 1.0f) out.props.fTransparency = std::max(opacity, 1e-3f);
    struct SMapKind {
      aiTextureType type;
      uint8_t kind;
    };
    // Base colour is tried before the classic diffuse slot, and the known-check keeps the first
    // map of each kind, so a file with both writes one diffuse map. Only texture index 0 of each
    // type is read.
    for (SMapKind m : {SMapKind{aiTextureType_BASE_COLOR, MAP_DIFFUSE}, SMapKind{aiTextureType_DIFFUSE, MAP_DIFFUSE},
                       SMapKind{aiTextureType_OPACITY, MAP_OPACITY}, SMapKind{aiTextureType_NORMALS, MAP_BUMP}}) {
      aiString path;
      unsigned uv = 0;
      if (mat->GetTexture(m.type, 0, &path, nullptr, &uv) != AI_SUCCESS) continue;
      bool known = false;
      for (const _s3ddMap& have : out.vMaps) known |= have.ucKind == m.kind;
      if (known) continue;
      if (uv != 0) Warn("a map that reads a second texture-coordinate set uses the first instead");
      _s3ddMap map;
      map.ucKind = m.kind;
      map.bHasPath = true;
      map.strPath = ExportImage(path.C_Str(), input, output);
      // An empty name drops the map rather than writing an empty path: the image was refused as
      // outside the folder, or held raw texels.
      if (!map.strPath.empty()) out.vMaps.push_back(map);
    }
    // Each listed type raises the same message, which Warn prints only once.
    for (aiTextureType t :
         {aiTextureType_EMISSIVE, aiTextureType_METALNESS, aiTextureType_DIFFUSE_ROUGHNESS,
          aiTextureType_AMBIENT_OCCLUSION, aiTextureType_LIGHTMAP, aiTextureType_SPECULAR, aiTextureType_UNKNOWN})
      if (mat->GetTextureCount(t) > 0) Warn("maps other than diffuse, opacity and normal maps are dropped");
    m_Scene.vMaterials.push_back(out);
  }
}

// Makes one object per collected node, in m_vNodes order, and node.iObject records its index.
// Cameras and lights are recognised by an assimp camera or light bearing the node's name.
void CConverter::BuildObjects() {
  // The box starts inverted (min 1e30, max -1e30), so AddDefaultCamera can tell that no vertex
  // ever grew it.
  for (int i = 0; i < 3; ++i) m_afBoxMin[i] = 1e30f, m_afBoxMax[i] = -1e30f;
  std::set<std::string> cameras, lights;
  for (unsigned i = 0; i < m_pScene->mNumCameras; ++i) cameras.insert(m_pScene->mCameras[i]->mName.C_Str());
  for (unsigned i = 0; i < m_pScene->mNumLights; ++i) lights.insert(m_pScene->mLights[i]->mName.C_Str());
  for (size_t i = 0; i < m_vNodes.size(); ++i) {
    SNode& node = m_vNodes[i];
    _sOutObject object;
    object.strName = node.pNode->mName.C_Str();
    if (object.strName.size() > 29)
      Warn("name '" + object.strName + "' is longer than 29 characters: the player keeps the first 29");
    object.sNodeId = node.sNodeId;
    // Parents are referenced by node id, not by index; top-level nodes get -1.
    object.sParentId = node.iParent >= 0 ? m_vNodes[node.iParent].sNodeId : -1;
    // The mirrored static local transform. Cameras, lights and skinned meshes replace or reset it
    // below.
    object.mtrx = Mirror(node.pNode->mTransformation);
    if (cameras.count(object.strName)) {
      BuildCamera(node, object);
    } else if (lights.count(object.strName)) {
      BuildLight(node, object);
    } else {
      // A node without meshes is still written as a dummy, so every parent id an object names
      // belongs to a written object.
      object.eKind = node.pNode->mNumMeshes ? OUT_MESH : OUT_DUMMY;
      if (object.eKind == OUT_MESH) BuildMesh(node, object);
      if (object.eKind == OUT_MESH && !object.vSkin.empty()) {
        // Skinned vertices are written in world space at time 0 and follow their bones.
        object.sParentId = -1;
        D3DXMatrixIdentity(&object.mtrx);
      } else {
        BuildTracks(node, object);
      }
    }
    // m_Scene.iEnd grows to the latest key time of any track: tracks ending at 1250 and 4000 ms
    // leave at least 4000.
    for (const _sOutTrack& t : object.vTracks)
      for (const _s3ddKey& k : t.vKeys) m_Scene.iEnd = std::max(m_Scene.iEnd, k.iTime);
    node.iObject = static_cast<int>(m_Scene.vObjects.size());
    m_Scene.vObjects.push_back(std::move(object));
  }
}

// All meshes of the node merge into one object. Vertices are baked with the node's static world
// matrix (ms -1) and then mirrored.
void CConverter::BuildMesh(SNode& node, _sOutObject& object) {
  aiMatrix4x4 world = NodeWorld(static_cast<int>(&node - m_vNodes.data()), -1);
  // First pass: if any part has texture coordinates or colours, every face of the object needs
  // index triples for them, so parts lacking them get a neutral entry below.
  bool anyUv = false, anyColor = false;
  for (unsigned k = 0; k < node.pNode->mNumMeshes; ++k) {
    const aiMesh* mesh = m_pScene->mMeshes[node.pNode->mMeshes[k]];
    anyUv |= mesh->HasTextureCoords(0);
    anyColor |= mesh->HasVertexColors(0);
  }
  for (unsigned k = 0; k < node.pNode->mNumMeshes; ++k) {
    const aiMesh* mesh = m_pScene->mMeshes[node.pNode->mMeshes[k]];
    // A mesh with any triangles is kept; faces with other than three indices are skipped below.
    if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) {
      Warn("points and lines are dropped: the file holds triangles");
      continue;
    }
    if (mesh->HasTextureCoords(1)) Warn("second and further texture-coordinate sets are dropped");
    if (mesh->HasVertexColors(1)) Warn("second and further vertex-colour sets are dropped");
    if (mesh->mNumAnimMeshes) Warn("morph targets are dropped");
    // Offsets of this part in the merged arrays, added to its face indices. After a first part of
    // 100 vertices, index 0 of this part becomes 100.
    uint32_t first = static_cast<uint32_t>(object.vPositions.size());
    uint32_t firstUv = static_cast<uint32_t>(object.vTexCoords.size());
    uint32_t firstColor = static_cast<uint32_t>(object.vColors.size());
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      object.vPositions.push_back(Mirror(world * mesh->mVertices[v]));
      if (mesh->HasNormals()) object.vNormals.push_back(Mirror(mesh->mNormals[v].NormalizeSafe()));
      if (mesh->HasTextureCoords(0))
        object.vTexCoords.emplace_back(mesh->mTextureCoords[0][v].x, mesh->mTextureCoords[0][v].y);
      if (mesh->HasVertexColors(0))
        object.vColors.emplace_back(mesh->mColors[0][v].r, mesh->mColors[0][v].g, mesh->mColors[0][v].b);
    }
    // Parts without coordinates or colours point at one neutral entry.
    if (anyUv && !mesh->HasTextureCoords(0)) object.vTexCoords.emplace_back(0.0f, 0.0f);
    if (anyColor && !mesh->HasVertexColors(0)) object.vColors.emplace_back(1.0f, 1.0f, 1.0f);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;
      _s3ddFace out{first + face.mIndices[0], first + face.mIndices[1], first + face.mIndices[2]};
      object.vFaces.push_back(out);
      object.vFaceMaterials.push_back(static_cast<uint16_t>(mesh->mMaterialIndex));
      // Gives the part's own per-vertex triple when it has the attribute; otherwise all three
      // corners point at the single neutral entry pushed at base.
      auto corners = [&](bool has, uint32_t base) {
        return has ? _s3ddFace{base + face.mIndices[0], base + face.mIndices[1], base + face.mIndices[2]}
                   : _s3ddFace{base, base, base};
      };
      if (anyUv) object.vTexIndices.push_back(corners(mesh->HasTextureCoords(0), firstUv));
      if (anyColor) object.vColorIndices.push_back(corners(mesh->HasVertexColors(0), firstColor));
    }
    // Skinning overwrites the positions and normals this part just wrote, so it must follow the
    // vertex loop.
    if (mesh->HasBones()) BuildSkin(mesh, first, node, object);
  }
  // Normals go one per vertex or not at all; the loader makes its own without them.
  if (object.vNormals.size() != object.vPositions.size()) object.vNormals.clear();
  // The box grows over every written position, skinned ones in their time-0 pose included, and
  // spans all meshes for the default camera.
  for (const D3DXVECTOR3& p : object.vPositions) {
    const float v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i)
      m_afBoxMin[i] = std::min(m_afBoxMin[i], v[i]), m_afBoxMax[i] = std::max(m_afBoxMax[i], v[i]);
  }
}

// Bakes each vertex into the time-0 pose. skin[b] = world(bone, 0 ms) × offset carries the mesh's
// bind space to where the bone stands at 0 ms, and each vertex is the weighted blend of these.
// Bone ids are node ids, kept below 256 by AssignNodeIds.
void CConverter::BuildSkin(const aiMesh* mesh, uint32_t first, const SNode& node, _sOutObject& object) {
  // The loader binds the skin in the pose of time 0: vertices go there, in world space.
  std::vector<aiMatrix4x4> skin(mesh->mNumBones);
  std::vector<int16_t> ids(mesh->mNumBones);
  for (unsigned b = 0; b < mesh->mNumBones; ++b) {
    const aiBone* bone = mesh->mBones[b];
    auto found = m_mNodeByName.find(bone->mName.C_Str());
    if (found == m_mNodeByName.end()) {
      Warn(std::string("bone '") + bone->mName.C_Str() + "' is not a node of the model: its weights are dropped");
      ids[b] = -1;
      continue;
    }
    // NodeWorld at ms 0 samples the bone's keys when it is animated, and uses its static transform
    // when it is not.
    skin[b] = NodeWorld(found->second, 0) * bone->mOffsetMatrix;
    ids[b] = m_vNodes[found->second].sNodeId;
  }
  std::vector<_s3ddSkinVertex> records(mesh->mNumVertices);
  for (unsigned b = 0; b < mesh->mNumBones; ++b)
    for (unsigned w = 0; w < mesh->mBones[b]->mNumWeights; ++w) {
      const aiVertexWeight& weight = mesh->mBones[b]->mWeights[w];
      // Weights of bones that are not nodes, weights of zero or less, and out-of-range vertex ids
      // are skipped.
      if (ids[b] < 0 || weight.mWeight <= 0 || weight.mVertexId >= mesh->mNumVertices) continue;
      records[weight.mVertexId].viBones.push_back(ids[b]);
      records[weight.mVertexId].vfWeights.push_back(weight.mWeight);
    }
  // bonesOf uses the same filter and loop order as records, so its k-th entry is the mesh bone
  // behind records[v].viBones[k], which the blend below relies on.
  std::vector<std::vector<unsigned>> bonesOf(mesh->mNumVertices);
  for (unsigned b = 0; b < mesh->mNumBones; ++b)
    for (unsigned w = 0; w < mesh->mBones[b]->mNumWeights; ++w)
      if (ids[b] >= 0 && mesh->mBones[b]->mWeights[w].mWeight > 0 &&
          mesh->mBones[b]->mWeights[w].mVertexId < mesh->mNumVertices)
        bonesOf[mesh->mBones[b]->mWeights[w].mVertexId].push_back(b);
  (void)node;
  for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
    _s3ddSkinVertex& r = records[v];
    // A vertex with no influence keeps the static world position BuildMesh gave it and gets no
    // skin record.
    if (r.viBones.empty()) continue;
    if (r.viBones.size() > 255) {
      Warn("a vertex with more than 255 bone influences keeps its first 255");
      r.viBones.resize(255), r.vfWeights.resize(255);
    }
    aiVector3D p(0, 0, 0), n(0, 0, 0);
    for (size_t k = 0; k < bonesOf[v].size() && k < r.viBones.size(); ++k) {
      const aiMatrix4x4& m = skin[bonesOf[v][k]];
      p += (m * mesh->mVertices[v]) * r.vfWeights[k];
      if (mesh->HasNormals()) n += (aiMatrix3x3(m) * mesh->mNormals[v]) * r.vfWeights[k];
    }
    // The position is divided by the weight sum, so weights 0.3 and 0.3 count half each. The
    // normal is only renormalised.
    float sum = 0;
    for (float w : r.vfWeights) sum += w;
    if (sum > 0) p /= sum;
    object.vPositions[first + v] = Mirror(p);
    if (mesh->HasNormals() && object.vNormals.size() > first + v)
      object.vNormals[first + v] = Mirror(n.NormalizeSafe());
    // uiVertex indexes the merged object, past the vertices of earlier parts.
    r.uiVertex = first + v;
    object.vSkin.push_back(r);
  }
}

// Writes up to three tracks from the node's own channel, each only for a key set of more than one
// key. An interpolation mode of 1 turns keys into steps, and 2 gives Bezier position keys, or a
// warning for rotation and scale.
void CConverter::BuildTracks(const SNode& node, _sOutObject& object) {
  auto channel = m_mChannels.find(static_cast<int>(&node - m_vNodes.data()));
  if (channel == m_mChannels.end()) return;
  const aiNodeAnim* c = channel->second.first;
  double tps = channel->second.second;
  std::string name = node.pNode->mName.C_Str();
  auto interpolation = [&](const char* path) {
    auto found = m_mInterpolations.find({name, path});
    return found == m_mInterpolations.end() ? _sPathInterpolation() : found->second;
  };
  // Step keys become pairs of linear keys at one time: the old value, then the
  // new. A pair must not close the track: the player clamps to the last key's
  // time and would interpolate across the pair's zero-length span there, so
  // the last value is held once more a millisecond later.
  auto stepped = [](std::vector<_s3ddKey>& keys) {
    // Keys A@0, B@100, C@200 become A@0, A@100, B@100, B@200, C@200, C@201.
    std::vector<_s3ddKey> out;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i > 0) out.push_back(keys[i - 1]), out.back().iTime = keys[i].iTime;
      out.push_back(keys[i]);
    }
    if (out.size() >= 2) out.push_back(out.back()), out.back().iTime += 1;
    keys = out;
  };
  if (c->mNumPositionKeys > 1) {
    _sOutTrack t{TRACK_POSITION, false, KEY_LINEAR_POSITION, {}};
    _sPathInterpolation ip = interpolation("translation");
    for (unsigned i = 0; i < c->mNumPositionKeys; ++i) {
      D3DXVECTOR3 v = Mirror(c->mPositionKeys[i].mValue);
      int32_t ms = Ms(c->mPositionKeys[i].mTime, tps);
      // Both tangent arrays are read for key i, and their z is flipped as the key's value is.
      if (ip.iMode == 2 && ip.vfInTangents.size() >= 3 * (i + 1)) {
        const float* a = &ip.vfInTangents[3 * i];
        const float* b = &ip.vfOutTangents[3 * i];
        t.uiKind = KEY_BEZIER_POSITION;
        t.vKeys.push_back(Key(ms, {v.x, v.y, v.z, a[0], a[1], -a[2], b[0], b[1], -b[2]}));
      } else {
        t.vKeys.push_back(Key(ms, {v.x, v.y, v.z}));
      }
    }
    if (ip.iMode == 1) stepped(t.vKeys);
    object.vTracks.push_back(t);
  }
  if (c->mNumRotationKeys > 1) {
    _sOutTrack t{TRACK_ROTATION, false, KEY_LINEAR_ROTATION, {}};
    _sPathInterpolation ip = interpolation("rotation");
    if (ip.iMode == 2)
      Warn("cubic-spline rotation keys are written as linear keys (the player reads no Bezier rotations)");
    for (unsigned i = 0; i < c->mNumRotationKeys; ++i) {
      // Rotation keys are mirrored like the static rotations: (-x, -y, z, w).
      D3DXQUATERNION q = Mirror(c->mRotationKeys[i].mValue);
      t.vKeys.push_back(Key(Ms(c->mRotationKeys[i].mTime, tps), {q.x, q.y, q.z, q.w}));
    }
    if (ip.iMode == 1) stepped(t.vKeys);
    object.vTracks.push_back(t);
  }
  if (c->mNumScalingKeys > 1) {
    _sOutTrack t{TRACK_SCALE, false, KEY_LINEAR_SCALE, {}};
    _sPathInterpolation ip = interpolation("scale");
    if (ip.iMode == 2) Warn("cubic-spline scale keys are written as linear keys (the player reads no Bezier scales)");
    for (unsigned i = 0; i < c->mNumScalingKeys; ++i) {
      const aiVector3D& s = c->mScalingKeys[i].mValue;
      // Scale keys carry seven floats: the scale followed by four zeros.
      t.vKeys.push_back(Key(Ms(c->mScalingKeys[i].mTime, tps), {s.x, s.y, s.z, 0, 0, 0, 0}));
    }
    if (ip.iMode == 1) stepped(t.vKeys);
    object.vTracks.push_back(t);
  }
}

namespace {

// Position and target keys of a camera or light sampled where its node or an
// ancestor has keys: the player places them by their own tracks only.
void SampleAim(const std::vector<double>& times, const std::function<void(double, D3DXVECTOR3&, D3DXVECTOR3&)>& aim,
               _sOutObject& object) {
  // The ms values come from AnimatedTimes, already whole numbers. The second position track,
  // flagged true, carries the target.
  if (times.empty()) return;
  _sOutTrack position{TRACK_POSITION, false, KEY_LINEAR_POSITION, {}};
  _sOutTrack target{TRACK_POSITION, true, KEY_LINEAR_POSITION, {}};
  for (double ms : times) {
    D3DXVECTOR3 p, t;
    aim(ms, p, t);
    // Each sampled time yields one key in both tracks, so position and target always have the same
    // key times.
    position.vKeys.push_back(Key(static_cast<int32_t>(ms), {p.x, p.y, p.z}));
    target.vKeys.push_back(Key(static_cast<int32_t>(ms), {t.x, t.y, t.z}));
  }
  object.vTracks.push_back(position);
  object.vTracks.push_back(target);
}

}  // namespace

// The camera is written in world space with no parent. Its static position and target come from
// aim at ms -1, and tracks sampled at every key time of the node or its ancestors are added. If
// several cameras share the node's name, the last one found is used.
void CConverter::BuildCamera(const SNode& node, _sOutObject& object) {
  const aiCamera* camera = nullptr;
  for (unsigned i = 0; i < m_pScene->mNumCameras; ++i)
    if (m_pScene->mCameras[i]->mName == node.pNode->mName) camera = m_pScene->mCameras[i];
  int index = static_cast<int>(&node - m_vNodes.data());
  object.eKind = OUT_CAMERA;
  object.bHasTarget = true;
  object.sParentId = -1;
  Warn("camera '" + object.strName + "': its field of view is not held by the file (the script sets it with newfov)");
  if (camera->mOrthographicWidth > 0)
    Warn("camera '" + object.strName + "' is orthographic: it is drawn in perspective");
  // A glTF camera sits at its node's origin looking down its -z; assimp also
  // copies the node's translation into the camera's position, which would
  // count it twice.
  aiVector3D local = m_bGltf ? aiVector3D(0, 0, 0) : camera->mPosition;
  aiVector3D look = m_bGltf ? aiVector3D(0, 0, -1) : camera->mLookAt;
  // The target lies one unit along the view direction. A glTF camera at (0, 0, 5) with no rotation
  // aims at (0, 0, 4) in assimp space, written as (0, 0, -5) and (0, 0, -4).
  auto aim = [&](double ms, D3DXVECTOR3& position, D3DXVECTOR3& target) {
    aiMatrix4x4 world = NodeWorld(index, ms);
    aiVector3D p = world * local, d = (aiMatrix3x3(world) * look).NormalizeSafe();
    position = Mirror(p);
    target = Mirror(p + d);
  };
  D3DXVECTOR3 position, target;
  aim(-1, position, target);
  object.mtrx = Translation(position);
  object.mtrxTarget = Translation(target);
  SampleAim(AnimatedTimes(index), aim, object);
}

// Placed like a camera, in world space with no parent. The light's own position and direction are
// carried through its node's world matrix. If several lights share the node's name, the last one
// found is used.
void CConverter::BuildLight(const SNode& node, _sOutObject& object) {
  const aiLight* light = nullptr;
  for (unsigned i = 0; i < m_pScene->mNumLights; ++i)
    if (m_pScene->mLights[i]->mName == node.pNode->mName) light = m_pScene->mLights[i];
  int index = static_cast<int>(&node - m_vNodes.data());
  object.eKind = OUT_LIGHT;
  object.sParentId = -1;
  switch (light->mType) {
    case aiLightSource_POINT:
      object.light.ucType = LIGHT_OMNI;
      break;
    case aiLightSource_SPOT:
      object.light.ucType = LIGHT_TARGET_SPOT;
      break;
    case aiLightSource_DIRECTIONAL:
      object.light.ucType = LIGHT_TARGET_DIRECT;
      break;
    default:
      Warn("light '" + object.strName + "' is of a kind the file does not hold: written as a point light");
      object.light.ucType = LIGHT_OMNI;
  }
  Warn("light range, attenuation and spot cone angles are dropped (the player's lights keep their defaults)");
  aiColor3D c = light->mColorDiffuse;
  // Colours are scaled so the largest channel is 1: (2, 1, 0.5) becomes (1, 0.5, 0.25). Colours
  // already within 1 stay as they are.
  float top = std::max({c.r, c.g, c.b});
  if (top > 1.0f) c = c * (1.0f / top);  // intensity beyond white: keep the hue
  object.light.afColor[0] = c.r, object.light.afColor[1] = c.g, object.light.afColor[2] = c.b;
  object.light.ucDiffuseOn = object.light.ucSpecularOn = 1;
  auto aim = [&](double ms, D3DXVECTOR3& position, D3DXVECTOR3& target) {
    aiMatrix4x4 world = NodeWorld(index, ms);
    aiVector3D p = world * light->mPosition;
    aiVector3D d = (aiMatrix3x3(world) * light->mDirection).NormalizeSafe();
    position = Mirror(p);
    target = Mirror(p + d);
  };
  D3DXVECTOR3 position, target;
  aim(-1, position, target);
  object.light.mtrxLight = Translation(position);
  object.light.mtrxTarget = Translation(target);
  // Only spot and directional lights keep a target; a point light has none.
  object.light.bHasTarget = object.light.ucType == LIGHT_TARGET_SPOT || object.light.ucType == LIGHT_TARGET_DIRECT;
  SampleAim(AnimatedTimes(index), aim, object);
}

namespace {

// One past the highest node id among all objects, or 0 when there are none, so added objects never
// reuse an id.
int16_t NextNodeId(const _sOutScene& scene) {
  int16_t next = 0;
  for (const _sOutObject& o : scene.vObjects) next = std::max<int16_t>(next, static_cast<int16_t>(o.sNodeId + 1));
  return next;
}

}  // namespace

// Without any vertex the box stays inverted, and the camera frames a unit sphere at the origin.
// Otherwise the radius is half the box diagonal.
void CConverter::AddDefaultCamera() {
  // Frames the model from the source's front (its +z, the player's -z) for the
  // script's default field of view of 0.8 rad.
  D3DXVECTOR3 centre(0, 0, 0);
  float radius = 1;
  if (m_afBoxMin[0] <= m_afBoxMax[0]) {
    centre = D3DXVECTOR3((m_afBoxMin[0] + m_afBoxMax[0]) / 2, (m_afBoxMin[1] + m_afBoxMax[1]) / 2,
                         (m_afBoxMin[2] + m_afBoxMax[2]) / 2);
    radius = std::max(1e-3f, Length(D3DXVECTOR3(m_afBoxMax[0], m_afBoxMax[1], m_afBoxMax[2]) - centre));
  }
  _sOutObject camera;
  camera.eKind = OUT_CAMERA;
  camera.strName = "DefaultCamera";
  camera.sNodeId = NextNodeId(m_Scene);
  camera.bHasTarget = true;
  // The sphere plus 10% fits a half angle of 0.4 rad: radius 1 gives a distance of about 2.82.
  float distance = radius * 1.1f / std::sin(0.4f);
  // The camera sits on the player's -z side of the centre, looking along +z at it.
  camera.mtrx = Translation(centre - D3DXVECTOR3(0, 0, distance));
  camera.mtrxTarget = Translation(centre);
  m_Scene.vObjects.push_back(camera);
  m_Warnings << "qv3dd: the model has no camera: added 'DefaultCamera', looking at it from the front\n";
}

void CConverter::AddDefaultLight() {
  // From over the shoulder of the first camera: above, to the right and behind it.
  D3DXVECTOR3 eye(0, 0, -1), at(0, 0, 0);
  // The first camera object is used: the model's own when it has one, otherwise DefaultCamera.
  // Without any camera the eye stays at (0, 0, -1), looking at the origin.
  for (const _sOutObject& o : m_Scene.vObjects)
    if (o.eKind == OUT_CAMERA) {
      eye = D3DXVECTOR3(o.mtrx._41, o.mtrx._42, o.mtrx._43);
      at = D3DXVECTOR3(o.mtrxTarget._41, o.mtrxTarget._42, o.mtrxTarget._43);
      break;
    }
  D3DXVECTOR3 view = at - eye, up(0, 1, 0), right;
  float distance = std::max(Length(view), 1e-3f);
  D3DXVec3Normalize(&view, &view);
  // right = up × view: with view (0, 0, 1) this gives (1, 0, 0), the player's right in its
  // left-handed space.
  D3DXVec3Cross(&right, &up, &view);
  _sOutObject light;
  light.eKind = OUT_LIGHT;
  light.strName = "DefaultLight";
  light.sNodeId = NextNodeId(m_Scene);
  light.light.ucType = LIGHT_TARGET_DIRECT;
  light.light.afColor[0] = light.light.afColor[1] = light.light.afColor[2] = 1;
  light.light.ucDiffuseOn = light.light.ucSpecularOn = 1;
  light.light.bHasTarget = true;
  // The light sits 0.5 right, 0.7 up and 0.3 back from the eye, scaled by the eye-to-target
  // distance. For the eye (0, 0, -1) at distance 1 it sits at (0.5, 0.7, -1.3).
  light.light.mtrxLight = Translation(eye + (right * 0.5f + up * 0.7f - view * 0.3f) * distance);
  light.light.mtrxTarget = Translation(at);
  m_Scene.vObjects.push_back(light);
  m_Warnings << "qv3dd: the model has no light: added 'DefaultLight', white, from over the camera's shoulder\n";
}

}  // namespace qv3dd
