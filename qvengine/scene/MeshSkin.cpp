// Skinned meshes: the scene file's skin records turned into per-render-vertex
// records, the per-frame deformation on the bones, and the skeleton's box.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "qvengine/core/geometry.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/scene/Mesh.h"

namespace qvengine {

namespace {

constexpr float kFarAway = 999999995904.0f;
constexpr int kNoBone = -1;

void TransformPoint(D3DXVECTOR3& out, const D3DXVECTOR3& p, const D3DXMATRIX& m) {
  out.x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
  out.y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
  out.z = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43;
}

void TransformNormal(D3DXVECTOR3& out, const D3DXVECTOR3& n, const D3DXMATRIX& m) {
  out.x = n.x * m._11 + n.y * m._21 + n.z * m._31;
  out.y = n.x * m._12 + n.y * m._22 + n.z * m._32;
  out.z = n.x * m._13 + n.y * m._23 + n.z * m._33;
}

// Removes the influences whose bone is kNoBone.
void DropUnknownBones(_sAniVertex& record) {
  size_t kept = 0;
  for (size_t k = 0; k < record.bones.size(); ++k) {
    if (record.bones[k] == kNoBone) continue;
    record.bones[kept] = record.bones[k];
    record.weights[kept] = record.weights[k];
    ++kept;
  }
  record.bones.resize(kept);
  record.weights.resize(kept);
}

// Whether b (not below a) may still pass same() with a, either way round: a
// margin over the test's epsilon that also covers rounding at large values.
bool WithinReach(float a, float b) {
  if (b == a) return true;
  if (std::isinf(a)) return false;  // an infinity is the same only as itself
  return b - a <= 2e-6f + std::abs(a) * 1e-6f;
}

}  // namespace

void CMesh::PrepareSkinAndBones() {
  std::vector<_sAniVertex> records = m_vSkinRecords;
  SkinBonesToIndices(records);
  SkinVerticesToRenderVertices(records);
  m_vSkinRecords.clear();
  for (_sAniVertex& record : records)
    if (NormalizeSkinWeights(record)) m_vSkinRecords.push_back(std::move(record));
  FindSeamPairs();
  PackSkinInfluences();
}

// Node ids become positions in the bone list. The ids are read from the
// loaded copy, so a position already written is never taken for an id. An
// influence whose id names no bone (the loader drops ids no object carries)
// is removed rather than left pointing outside the bone list.
void CMesh::SkinBonesToIndices(std::vector<_sAniVertex>& records) const {
  for (_sAniVertex& record : records) {
    std::vector<int> indices(record.bones.size(), kNoBone);
    for (size_t b = 0; b < m_vBones.size(); ++b)
      for (size_t k = 0; k < record.bones.size(); ++k)
        if (static_cast<uint16_t>(record.bones[k]) == static_cast<uint16_t>(m_vBones[b]->GetNodeID()))
          indices[k] = static_cast<int>(b);
    record.bones = std::move(indices);
    if (record.weights.size() != record.bones.size()) record.weights.resize(record.bones.size(), 0.0f);
    DropUnknownBones(record);
  }
}

// A file vertex becomes the render vertices built from it: the record moves
// the first, and copies appended after all records move the others. A file
// vertex with no render vertex (past the list, or used by no face) loses its
// record, which could otherwise index outside the render vertices.
void CMesh::SkinVerticesToRenderVertices(std::vector<_sAniVertex>& records) const {
  std::vector<_sAniVertex> kept, appended;
  kept.reserve(records.size());
  for (_sAniVertex& record : records) {
    if (record.vertex >= m_vWedges.size() || m_vWedges[record.vertex].empty()) continue;
    const std::vector<unsigned>& wedge = m_vWedges[record.vertex];
    for (size_t w = 1; w < wedge.size(); ++w) appended.push_back({wedge[w], record.weights, record.bones});
    record.vertex = wedge[0];
    kept.push_back(std::move(record));
  }
  for (_sAniVertex& record : appended) kept.push_back(std::move(record));
  records = std::move(kept);
}

// Two or more weights are scaled to add up to one; a single weight stays as
// it is (it blends between rest and bone pose). Returns false for a record
// that cannot move its vertex sensibly: no influence left, or weights whose
// sum is zero or not finite. Its vertex then stays at rest.
bool CMesh::NormalizeSkinWeights(_sAniVertex& record) {
  if (record.weights.empty()) return false;
  double sum = 0;
  for (float w : record.weights) sum += w;
  if (!std::isfinite(sum)) return false;
  if (record.weights.size() < 2) return true;
  if (sum == 0) return false;
  const double scale = 1.0 / sum;
  for (float& w : record.weights) w = static_cast<float>(w * scale);
  return true;
}

// Render vertices that share a rest position: split by texture coordinates
// or colours, they must stay welded while the skin moves. The vertices are
// taken in order of x, so each is compared only with those whose x could
// pass the test; the pairs come out as a scan of every (i, j > i) gives them.
void CMesh::FindSeamPairs() {
  m_vSeamPairs.clear();
  const std::vector<VERTEX2TEX>& v = m_vRenderVertices;
  std::vector<unsigned> order;
  order.reserve(v.size());
  // A NaN is the same as nothing.
  for (unsigned i = 0; i < v.size(); ++i)
    if (!std::isnan(v[i].position.x)) order.push_back(i);
  std::sort(order.begin(), order.end(), [&v](unsigned a, unsigned b) {
    return v[a].position.x < v[b].position.x || (v[a].position.x == v[b].position.x && a < b);
  });
  for (size_t k = 0; k < order.size(); ++k) {
    const float x = v[order[k]].position.x;
    for (size_t m = k + 1; m < order.size() && WithinReach(x, v[order[m]].position.x); ++m) {
      const unsigned i = std::min(order[k], order[m]), j = std::max(order[k], order[m]);
      const D3DXVECTOR3& a = v[i].position;
      const D3DXVECTOR3& b = v[j].position;
      if (same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z)) m_vSeamPairs.emplace_back(i, j);
    }
  }
  std::sort(m_vSeamPairs.begin(), m_vSeamPairs.end());
}

// One flat array of influences, so the per-frame loop reads memory in order
// instead of two heap vectors per record.
void CMesh::PackSkinInfluences() {
  m_vPackedSkin.clear();
  m_vSkinInfluences.clear();
  for (const _sAniVertex& record : m_vSkinRecords) {
    m_vPackedSkin.push_back(
        {record.vertex, static_cast<unsigned>(m_vSkinInfluences.size()), static_cast<unsigned>(record.weights.size())});
    for (size_t k = 0; k < record.weights.size(); ++k)
      m_vSkinInfluences.push_back({static_cast<unsigned>(record.bones[k]), record.weights[k]});
  }
  m_vSkinMatrices.assign(m_vBones.size(), g_mtrxIdentity);
}

int CMesh::DeformOnSkeleton() {
  const size_t bones = std::min(m_vBones.size(), m_vSkinMatrices.size());
  for (size_t b = 0; b < bones; ++b) {
    CObject* bone = m_vBones[b];
    D3DXMatrixMultiply(&m_vSkinMatrices[b], &bone->GetInverseBindMatrix(), &bone->GetRenderMatrix());
    bone->SetSkinMatrix(m_vSkinMatrices[b]);
  }
  const size_t vertices = std::min(m_vRenderVertices.size(), m_vRestVertices.size());
  for (const PackedSkinRecord& record : m_vPackedSkin) {
    if (record.vertex >= vertices) continue;
    const VERTEX2TEX& rest = m_vRestVertices[record.vertex];
    D3DXVECTOR3 position(0, 0, 0), normal(0, 0, 0), p, n;
    bool valid = true;
    for (unsigned k = record.first; k < record.first + record.count; ++k) {
      const SkinInfluence& influence = m_vSkinInfluences[k];
      valid = valid && influence.bone < bones;
      if (!valid) break;
      TransformPoint(p, rest.position, m_vSkinMatrices[influence.bone]);
      TransformNormal(n, rest.normal, m_vSkinMatrices[influence.bone]);
      position += p * influence.weight;
      normal += n * influence.weight;
    }
    // Bones removed from the list since preparation: the vertex stays at rest.
    if (!valid) continue;
    if (record.count == 1) {
      const float keep = 1.0f - m_vSkinInfluences[record.first].weight;
      position += rest.position * keep;
      normal += rest.normal * keep;
    }
    VERTEX2TEX& out = m_vRenderVertices[record.vertex];
    out = rest;
    out.position = position;
    out.normal = normal;
  }
  for (const auto& [first, second] : m_vSeamPairs)
    if (second < vertices) m_vRenderVertices[second].position = m_vRenderVertices[first].position;
  m_mtrxRender = g_mtrxIdentity;
  m_mtrxWorld = g_mtrxIdentity;
  return 0;
}

int CMesh::CalcBoundingBoxOfBones() {
  float lo[3] = {kFarAway, kFarAway, kFarAway}, hi[3] = {-kFarAway, -kFarAway, -kFarAway};
  for (CObject* bone : m_vBones) {
    const D3DXMATRIX& m = bone->GetRenderMatrix();
    const float p[3] = {m._41, m._42, m._43};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  StoreBox(lo, hi);
  return 0;
}

}  // namespace qvengine
