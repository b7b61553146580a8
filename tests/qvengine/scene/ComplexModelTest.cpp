// Complex models: ownership of meshes and dummies, the animation of the
// roots, and the pass that draws the blending root meshes first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvengine/scene/ComplexModel.h"
#include "qvengine/scene/MaterialManager.h"
#include "qvengine/scene/Mesh.h"
#include "tests/qvengine/scene/SceneFixture.h"

using namespace qvengine;

namespace {

std::vector<std::string> g_vDrawn;
int g_iDeleted = 0;

// A mesh of one face with the given material that records its draws (with
// its x position at the time, to show it was animated first) and its
// destruction.
class CRecordingMesh : public CMesh {
 public:
  CRecordingMesh(const char* name, unsigned material) : CMesh(0, 0) {
    SetObjectName(name);
    _sFace face{};
    face.material = material;
    AddFace(&face, false);
  }
  ~CRecordingMesh() override { ++g_iDeleted; }
  int Render() override {
    g_vDrawn.push_back(std::string(GetObjectName()) + "@" + std::to_string((int)GetWorldMatrix()._41));
    return 0;
  }
};

class CCountedObject : public CObject {
 public:
  ~CCountedObject() override { ++g_iDeleted; }
};

class ComplexModel : public qvtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    g_vDrawn.clear();
    g_iDeleted = 0;
  }
  // A material registered with blending on; its index.
  static int BlendingMaterial() {
    CMaterial m;
    int index = g_pMaterialManager->RegisterMaterial(m);
    CMaterial* registered = nullptr;
    g_pMaterialManager->GetMaterialData(&registered, index);
    registered->m_bAlphaBlending = true;
    return index;
  }
};

TEST_F(ComplexModel, BlendingRootMeshesDrawFirstEachAnimatedAtTheTime) {
  const int blending = BlendingMaterial();
  auto* model = new CComplexModel;
  auto* opaque = new CRecordingMesh("opaque", 0);
  auto* blended = new CRecordingMesh("blended", blending);
  // A material index past the manager counts as opaque.
  auto* unknown = new CRecordingMesh("unknown", 99);
  blended->AddPositionKeyLinear(0, D3DXVECTOR3(0, 0, 0));
  blended->AddPositionKeyLinear(1000, D3DXVECTOR3(10, 0, 0));
  model->AddMesh(opaque);
  model->AddMesh(blended);
  model->AddMesh(unknown);

  EXPECT_EQ(model->Render(500), 0);
  EXPECT_EQ(g_vDrawn, (std::vector<std::string>{"blended@5", "opaque@0", "unknown@0"}));
  delete model;
  EXPECT_EQ(g_iDeleted, 3);  // AddMesh owns; each mesh deleted once
}

TEST_F(ComplexModel, DummiesAnimateTheirHierarchiesWithoutRootMeshes) {
  auto* model = new CComplexModel;
  auto* dummy = new CCountedObject;
  auto* child = new CRecordingMesh("child", 0);
  dummy->AddPositionKeyLinear(0, D3DXVECTOR3(0, 0, 0));
  dummy->AddPositionKeyLinear(1000, D3DXVECTOR3(0, 20, 0));
  child->SetFather(dummy);
  dummy->AddChild(child);
  model->m_vDummies.push_back(dummy);
  model->m_vRootObjects.push_back(dummy);
  model->m_vMeshes.push_back(child);

  EXPECT_EQ(model->Render(250), 0);
  EXPECT_TRUE(g_vDrawn.empty());  // no root mesh: nothing draws
  EXPECT_FLOAT_EQ(child->GetWorldMatrix()._42, 5.0f);
  delete model;
  EXPECT_EQ(g_iDeleted, 2);
}

}  // namespace
