// A small reading of glTF files for the converter's tests, made apart from
// the converter: the JSON tree, the buffers and float or integer accessors.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

struct SJsonValue {
  double number = 0;
  std::string text;
  std::vector<SJsonValue> items;
  std::map<std::string, SJsonValue> members;
  bool has(const std::string& key) const { return members.count(key) != 0; }
  const SJsonValue& operator[](const std::string& key) const { return members.at(key); }
  const SJsonValue& operator[](size_t i) const { return items.at(i); }
  int Int() const { return static_cast<int>(number); }
};

class CGltfFile {
 public:
  // Reads a .gltf (with its .bin files or data URIs) or a .glb; false when it cannot.
  bool Load(const std::string& path);
  const SJsonValue& Json() const { return m_Json; }
  // An accessor's components, converted to double, in order.
  std::vector<double> Accessor(int index) const;
  int Count(int index) const { return m_Json["accessors"][index]["count"].Int(); }
  // A node's name as assimp gives it: its own, or "nodes[i]".
  std::string NodeName(int node) const;
  // The parent of each node, -1 for roots.
  std::vector<int> Parents() const;

 private:
  SJsonValue m_Json;
  std::vector<std::vector<unsigned char>> m_Buffers;
};

}  // namespace qvtest
