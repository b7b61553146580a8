// "qv3dd convert": reads a model through the assimp library (glTF 2.0, OBJ,
// FBX, Collada, 3DS) and builds the 3dd scene the player loads: hierarchy,
// meshes, materials and their maps, skins, cameras, lights and key tracks.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <assimp/scene.h>

#include "tools/qv3dd/OutScene.h"

namespace qv3dd {

struct _sConvertOptions {
  bool bNoCamera = false;
  bool bNoLight = false;
};

// Interpolation of one animated path of a glTF node, which assimp does not
// report: 0 linear, 1 step, 2 cubic spline (with its tangents, value units per ms).
struct _sPathInterpolation {
  int iMode = 0;
  std::vector<float> vfInTangents, vfOutTangents;
};

class CConverter {
 public:
  explicit CConverter(std::ostream& warnings) : m_Warnings(warnings) {}

  // Converts `input` and writes the scene to `output`, its images beside it.
  // 0, or 1 with Error() saying why.
  int Convert(const std::string& input, const std::string& output, const _sConvertOptions& options);
  const _sOutScene& Scene() const { return m_Scene; }
  const std::string& Error() const { return m_strError; }

 private:
  struct SNode {
    const aiNode* pNode;
    int iParent;
    int iObject = -1;
    bool bBone = false;
    int16_t sNodeId = -1;
  };

  int Fail(const std::string& message);
  void Warn(const std::string& message);
  void CollectNodes(const aiNode* node, int parent);
  void CollectAnimations();
  int AssignNodeIds();
  void ConvertMaterials(const std::string& input, const std::string& output);
  std::string ExportImage(const std::string& path, const std::string& input, const std::string& output);
  void BuildObjects();
  void BuildMesh(SNode& node, _sOutObject& object);
  void BuildSkin(const aiMesh* mesh, uint32_t first, const SNode& node, _sOutObject& object);
  void BuildTracks(const SNode& node, _sOutObject& object);
  void BuildCamera(const SNode& node, _sOutObject& object);
  void BuildLight(const SNode& node, _sOutObject& object);
  void AddDefaultCamera();
  void AddDefaultLight();
  // World matrix of a node (assimp's column-vector form) at a time in ms; a
  // negative time means the file's pose, without animation.
  aiMatrix4x4 NodeWorld(int index, double ms) const;
  aiMatrix4x4 NodeLocal(int index, double ms) const;
  std::vector<double> AnimatedTimes(int index) const;

  std::ostream& m_Warnings;
  std::string m_strError;
  _sConvertOptions m_Options;
  bool m_bGltf = false;
  const aiScene* m_pScene = nullptr;
  std::vector<SNode> m_vNodes;
  std::map<std::string, int> m_mNodeByName;
  // The channel that animates a node, and the ticks per second of its animation.
  std::map<int, std::pair<const aiNodeAnim*, double>> m_mChannels;
  // glTF interpolations by node name and path ("translation", "rotation", "scale").
  std::map<std::pair<std::string, std::string>, _sPathInterpolation> m_mInterpolations;
  std::vector<std::string> m_vWarned;
  _sOutScene m_Scene;
  float m_afBoxMin[3], m_afBoxMax[3];
};

}  // namespace qv3dd
