// C3ddLoader: the scene file's chunks turned into scene objects, then the
// hierarchy linked, the start matrices computed and the meshes prepared.
#include "qvengine/scene/3ddLoader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "platform/d3dx9shader/d3dx9shader.h"
#include "qvcommon/InterpolateLinear.h"
#include "qvcommon/MemBlock.h"
#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/scene/3ddReader.h"
#include "qvengine/scene/Camera.h"
#include "qvengine/scene/CameraManager.h"
#include "qvengine/scene/ComplexModel.h"
#include "qvengine/scene/Light.h"
#include "qvengine/scene/MaterialManager.h"
#include "qvengine/scene/Mesh.h"
#include "qvengine/scene/lightmanager.h"
#include "qvengine/scene/scene.h"

using namespace qvcommon;

namespace qvengine {

namespace {

// The name and hidden flag of the last object chunk. They belong to the
// process, not to one load: a file whose objects do not name themselves
// takes the previous file's.
char g_szCurrentName[100] = "";
bool g_bCurrentHidden = false;

// Where each chunk that only a mesh may hold reports being found outside one.
int NeedsMeshLine(uint16_t id) {
  switch (id) {
    case CHUNK_VERTICES:
      return 1089;
    case CHUNK_TEXCOORDS:
      return 1127;
    case CHUNK_COLORS:
      return 1174;
    case CHUNK_NORMALS:
      return 1213;
    case CHUNK_PACKED_NORMALS:
      return 1270;
    case CHUNK_SKIN:
      return 1319;
    case CHUNK_FACES:
      return 1370;
    case CHUNK_FACE_MATERIALS:
      return 1407;
    case CHUNK_FACE_COLOR_INDICES:
      return 1447;
    case CHUNK_FACE_TEXCOORD_INDICES:
      return 1487;
    case CHUNK_PACKED_VERTICES:
      return 1548;
    case CHUNK_FACE_IGNORED_4:
      return 1577;
    default:
      return 1609;
  }
}

void SetColor(D3DCOLORVALUE& color, const float (&rgb)[3]) { color.r = rgb[0], color.g = rgb[1], color.b = rgb[2]; }

// Whether the object is ancestor or the object itself. The walk ends past
// the deepest chain a scene holds: a file with a longer one is refused once
// it is linked.
bool IsInChain(const CObject* object, const CObject* ancestor) {
  for (int levels = 0; object && levels <= k3ddMaxHierarchyDepth; object = object->GetFather(), ++levels)
    if (object == ancestor) return true;
  return false;
}

}  // namespace

C3ddLoader::C3ddLoader(CScene& scene) : m_Scene(scene) {
  D3DXMatrixIdentity(&m_mtrxTarget);
  m_iMaterialBase = g_pMaterialManager ? g_pMaterialManager->GetMaterialCount() : 0;
}

C3ddLoader::~C3ddLoader() = default;

int C3ddLoader::Load(const unsigned char* data, size_t size) {
  C3ddReader reader;
  if (reader.Read(data, size, *this) == 0) return 0;
  const _s3ddReadError& error = reader.Error();
  if (error.bNeedsMesh) {
    QVSetLastError(QV_ERR_NULL_POINTER);
    _QVSetErrorPos("scene", NeedsMeshLine(error.usChunk));
  } else if (!error.bHandler) {
    QVSetLastError(QV_ERR_CORRUPT_DATA);
    QVSetAdditionalErrorInformation("%s", error.strMessage.c_str());
  }
  Discard();
  return -1;
}

// Nothing of a file that failed stays in the scene: what was built is freed
// and the scene's lists are emptied (cameras and lights already registered
// stay with their managers, which own them).
void C3ddLoader::Discard() {
  m_pMesh.reset();
  m_pCamera.reset();
  m_pLight.reset();
  m_pDummy.reset();
  m_pObject = nullptr;
  m_pModel = nullptr;
  m_Scene.Clear();
}

CComplexModel* C3ddLoader::CurrentModel() {
  if (!m_pModel) {
    m_pModel = new CComplexModel;
    m_Scene.AddComplexModel(m_pModel);
  }
  return m_pModel;
}

bool C3ddLoader::HasFailed() const { return QVGetLastError() != QV_OK; }

int C3ddLoader::OnRootBegin() {
  if (g_pMaterialManager) m_iMaterialBase = g_pMaterialManager->GetMaterialCount();
  return 0;
}

int C3ddLoader::OnRootEnd() {
  m_pModel = nullptr;
  return 0;
}

// The frame numbers are the file's: a damaged pair whose difference does not
// fit an int gives the longest length that does, not an overflow.
int C3ddLoader::OnSceneInfo(int32_t start, int32_t end) {
  const int64_t length = int64_t{end} - int64_t{start};
  m_Scene.SetLength(static_cast<int>(std::clamp<int64_t>(length, INT32_MIN, INT32_MAX)));
  return 0;
}

int C3ddLoader::OnUnknownChunk(uint16_t id, uint32_t length) {
  QVErrorLog("ERROR: Found unknown chunk 0x%04X with size of %d bytes. Skipping.", id, static_cast<int>(length));
  return 0;
}

int C3ddLoader::OnObjectName(const std::string& name) {
  std::snprintf(g_szCurrentName, sizeof g_szCurrentName, "%s", name.c_str());
  return 0;
}

int C3ddLoader::OnHidden(uint8_t hidden) {
  g_bCurrentHidden = hidden != 0;
  return 0;
}

// ---- Meshes ----

int C3ddLoader::OnMeshBegin() {
  CurrentModel();
  m_pMesh.reset(new CMesh(5, 7));
  m_pObject = m_pMesh.get();
  m_Scene.ObjectList().push_back(m_pObject);
  m_pMesh->SetObjectName(g_szCurrentName);
  m_pMesh->SetHidden(g_bCurrentHidden);
  return 0;
}

int C3ddLoader::OnMeshMatrix(const D3DXMATRIX& matrix) {
  // Outside a mesh the matrix has no owner and is dropped.
  if (m_pMesh) m_pMesh->SetFileMatrix(matrix);
  return 0;
}

int C3ddLoader::OnVertices(std::vector<D3DXVECTOR3>& positions) {
  m_pMesh->SetFilePositions(positions.data(), static_cast<unsigned>(positions.size()));
  return 0;
}

int C3ddLoader::OnNormals(std::vector<D3DXVECTOR3>& normals) {
  m_pMesh->SetFileNormals(normals.data(), static_cast<unsigned>(normals.size()));
  return 0;
}

int C3ddLoader::OnTexCoords(std::vector<D3DXVECTOR2>& coords) {
  m_pMesh->SetFileTexCoords(coords.data(), static_cast<unsigned>(coords.size()));
  return 0;
}

int C3ddLoader::OnColors(std::vector<D3DXVECTOR3>& colors) {
  std::vector<DWORD> packed;
  packed.reserve(colors.size());
  for (const D3DXVECTOR3& c : colors) packed.push_back(Pack3ddColor(c.x, c.y, c.z));
  m_pMesh->SetFileColors(packed.data(), static_cast<unsigned>(packed.size()));
  return 0;
}

int C3ddLoader::OnSkin(std::vector<_s3ddSkinVertex>& skin) {
  std::vector<_sAniVertex>& records = m_pMesh->SkinRecords();
  for (_s3ddSkinVertex& v : skin) records.push_back({v.uiVertex, std::move(v.vfWeights), std::move(v.viBones)});
  return 0;
}

int C3ddLoader::OnFaces(std::vector<_s3ddFace>& faces) {
  for (const _s3ddFace& f : faces) {
    _sFace face{};
    face.a = f.a, face.b = f.b, face.c = f.c;
    face.colorA = face.colorB = face.colorC = ~0u;  // no colour index yet
    m_pMesh->AddFace(&face, false);
  }
  return 0;
}

int C3ddLoader::OnFaceMaterials(std::vector<uint16_t>& materials) {
  std::vector<_sFace>& faces = m_pMesh->Faces();
  for (size_t j = 0; j < faces.size() && j < materials.size(); ++j)
    faces[j].material = static_cast<unsigned>(materials[j] + m_iMaterialBase);
  m_pMesh->CreateMaterialIndices();
  return 0;
}

int C3ddLoader::OnFaceColorIndices(std::vector<_s3ddFace>& indices) {
  std::vector<_sFace>& faces = m_pMesh->Faces();
  for (size_t j = 0; j < faces.size() && j < indices.size(); ++j)
    faces[j].colorA = indices[j].a, faces[j].colorB = indices[j].b, faces[j].colorC = indices[j].c;
  return 0;
}

int C3ddLoader::OnFaceTexCoordIndices(std::vector<_s3ddFace>& indices) {
  std::vector<_sFace>& faces = m_pMesh->Faces();
  for (size_t j = 0; j < faces.size() && j < indices.size(); ++j)
    faces[j].texA = indices[j].a, faces[j].texB = indices[j].b, faces[j].texC = indices[j].c;
  return 0;
}

void C3ddLoader::CheckMeshMaterials(CMesh& mesh) {
  const int c = m_iMaterialCount;
  const int m = static_cast<int>(mesh.MaterialList().size());
  // Numbers past the file's materials wrap round them even when the mesh
  // uses fewer distinct numbers than the file has materials: left as they
  // are they would name another file's materials, or none.
  bool pastTheFile = false;
  for (const _sFace& f : mesh.Faces()) pastTheFile |= static_cast<int>(f.material) - m_iMaterialBase >= c;
  if (pastTheFile && c > 0) {
    for (_sFace& f : mesh.Faces()) {
      const int number = static_cast<int>(f.material) - m_iMaterialBase;
      if (number >= c) f.material = static_cast<unsigned>(number % c + m_iMaterialBase);
    }
    mesh.CreateMaterialIndices();
  }
  if (c < m)
    QVErrorLog("Warning: Not enough materials specified in the file for the mesh! (mat %d but only %d mats)", c,
               static_cast<int>(mesh.MaterialList().size()));
  if (c == 0) {
    QVErrorLog("Warning: No material specified in the file! => using std.material!");
    for (_sFace& f : mesh.Faces()) f.material = 0;
    mesh.CreateMaterialIndices();
  }
}

int C3ddLoader::OnMeshEnd() {
  CheckMeshMaterials(*m_pMesh);
  CurrentModel()->m_vMeshes.push_back(m_pMesh.release());
  m_pObject = nullptr;
  return 0;
}

// ---- Cameras, lights, dummies ----

int C3ddLoader::OnCameraBegin(bool hasTarget, const D3DXMATRIX& camera, const D3DXMATRIX& target) {
  m_pCamera.reset(new CCamera);
  m_pObject = m_pCamera.get();
  m_Scene.ObjectList().push_back(m_pObject);
  m_pCamera->SetObjectName(g_szCurrentName);
  m_pCamera->SetHasTarget(hasTarget);
  m_pCamera->SetFileMatrix(camera);
  m_bCameraHasTarget = hasTarget;
  m_mtrxTarget = target;
  return 0;
}

int C3ddLoader::OnCameraEnd() {
  CCamera* camera = m_pCamera.release();
  // Without a target the default target stays where the camera starts it.
  if (m_bCameraHasTarget)
    camera->SetDefaultForPosRotScaleTarget(camera->GetFileMatrix(), m_mtrxTarget);
  else
    camera->SetMatrixDefault(camera->GetFileMatrix());
  m_Scene.CameraList().push_back(g_pCameraManager->RegisterCamera(camera));
  m_pObject = nullptr;
  return 0;
}

int C3ddLoader::OnLightBegin(const _s3ddLight& light) {
  m_pLight.reset(new CLight);
  m_pObject = m_pLight.get();
  m_Scene.ObjectList().push_back(m_pObject);
  m_pLight->SetObjectName(g_szCurrentName);
  m_pLight->SetLightType(light.ucType);
  m_pLight->SetFileMatrix(light.mtrxLight);
  m_bCameraHasTarget = light.bHasTarget;
  m_mtrxTarget = light.mtrxTarget;
  const float* c = light.afColor;
  if (light.ucDiffuseOn) m_pLight->SetDiffuse(c[0], c[1], c[2], 1.0f);
  if (light.ucSpecularOn) m_pLight->SetSpecular(c[0], c[1], c[2], 1.0f);
  return 0;
}

int C3ddLoader::OnLightEnd() {
  CLight* light = m_pLight.release();
  if (m_bCameraHasTarget)
    light->SetDefaultForPosRotScaleTarget(light->GetFileMatrix(), m_mtrxTarget);
  else
    light->SetMatrixDefault(light->GetFileMatrix());
  m_Scene.LightList().push_back(g_pLightManager->RegisterLight(light));
  m_pObject = nullptr;
  return 0;
}

int C3ddLoader::OnLightMultiplier(const std::vector<_s3ddKey>& keys) {
  // Outside a light the track has no owner and is dropped.
  if (!m_pLight) return 0;
  auto* track = new CInterpolateLinear<float>;
  for (const _s3ddKey& key : keys) track->AddKey(key.afValue[0], key.iTime);
  m_pLight->SetMultiplierTrack(track);
  return 0;
}

int C3ddLoader::OnDummyBegin(const D3DXMATRIX& matrix) {
  CurrentModel();
  m_pDummy.reset(new CObject);
  m_pObject = m_pDummy.get();
  m_Scene.ObjectList().push_back(m_pObject);
  m_pDummy->SetFileMatrix(matrix);
  return 0;
}

int C3ddLoader::OnDummyEnd() {
  CurrentModel()->m_vDummies.push_back(m_pDummy.release());
  m_pObject = nullptr;
  return 0;
}

// ---- Key tracks ----

int C3ddLoader::OnKeys(e3ddTrack track, bool target, uint32_t kind, const std::vector<_s3ddKey>& keys) {
  // Tracks outside an object have no owner and are dropped.
  if (m_pObject && track != TRACK_FLOAT) AddKeys(*m_pObject, track, target, kind, keys);
  return 0;
}

void C3ddLoader::AddKeys(CObject& o, e3ddTrack track, bool target, uint32_t kind, const std::vector<_s3ddKey>& keys) {
  for (const _s3ddKey& key : keys) {
    const float* v = key.afValue.data();
    const D3DXVECTOR3 xyz(v[0], v[1], v[2]);
    const int t = key.iTime;
    if (track == TRACK_POSITION) {
      // Bezier keys pass through their positions; the file's tangents are not used.
      if (kind == KEY_LINEAR_POSITION)
        target ? o.AddTargetKeyLinear(t, xyz) : o.AddPositionKeyLinear(t, xyz);
      else if (kind == KEY_BEZIER_POSITION)
        target ? o.AddTargetKeyBezier(t, xyz, xyz, xyz) : o.AddPositionKeyBezier(t, xyz, xyz, xyz);
      else if (kind == KEY_TCB_POSITION)
        target ? o.AddTargetKeyTCB(t, xyz, v[3], v[4], v[5], v[6], v[7])
               : o.AddPositionKeyTCB(t, xyz, v[3], v[4], v[5], v[6], v[7]);
      continue;
    }
    if (track == TRACK_ROTATION) {
      // A single rotation key adds nothing: the rotation of the matrix stands.
      if (keys.size() > 1 && kind == KEY_LINEAR_ROTATION) {
        o.AddRotationKeyLinear(t, D3DXQUATERNION(v[0], v[1], v[2], v[3]));
      } else if (keys.size() > 1 && kind == KEY_TCB_ROTATION) {
        D3DXQUATERNION q;
        const D3DXVECTOR3 axis(v[1], v[2], v[3]);
        D3DXQuaternionRotationAxis(&q, &axis, v[0]);
        o.AddRotationKeyTCBAddToLast(t, q, v[4], v[5], v[6], v[7], v[8]);
      }
      if (target) QVErrorLog("Sorry, target rotation not currently supported.");
      continue;
    }
    if (kind == KEY_LINEAR_SCALE)
      o.AddScaleKeyLinear(t, xyz);
    else if (kind == KEY_TCB_SCALE)
      o.AddScaleKeyTCB(t, xyz, v[7], v[8], v[9], v[10], v[11]);
    if (target) QVErrorLog("Sorry, target scaling not currently supported.");
  }
}

// ---- Materials ----

int C3ddLoader::OnMaterialList(uint32_t) {
  m_iMaterialCount = 0;
  return 0;
}

int C3ddLoader::OnMaterialBegin(const std::string& name) {
  ++m_iMaterialCount;
  m_Material = CMaterial();
  std::snprintf(m_Material.m_szName, sizeof m_Material.m_szName, "%s", name.c_str());
  return 0;
}

int C3ddLoader::OnMaterialProps(const _s3ddMaterialProps& p) {
  D3DMATERIAL9& m = m_Material.m_Material;
  SetColor(m.Ambient, p.afAmbient);
  SetColor(m.Diffuse, p.afDiffuse);
  SetColor(m.Specular, p.afSpecular);
  if (p.fShininessStrength != 0) {
    m_Material.m_bSpecular = true;
    m.Specular.r *= p.fShininessStrength, m.Specular.g *= p.fShininessStrength, m.Specular.b *= p.fShininessStrength;
    m.Power = p.fShininess * 30.0f;
  }
  if (p.fTransparency != 0) m.Ambient.a = m.Diffuse.a = m.Specular.a = p.fTransparency;
  if (p.ucAdditive == 1) {
    m_Material.m_iSrcBlend = D3DBLEND_SRCALPHA;
    m_Material.m_iDestBlend = D3DBLEND_ONE;
  }
  return 0;
}

int C3ddLoader::OnMap(const _s3ddMap& map) {
  if (!map.bHasPath) return 0;
  const std::string file = Map3ddFileName(map.strPath);
  switch (map.ucKind) {
    case MAP_DIFFUSE:
      if (m_Material.LoadTexture(file.c_str(), 0) != 0) {
        QVSetLastError(QV_ERR_SPECIFIC);
        QVSetAdditionalErrorInformation("ERROR: loading diffuse texture '%s' failed at %s(%d)", file.c_str(), "scene",
                                        1819);
        return 1;
      }
      m_bDiffuseMap = true;
      return 0;
    case MAP_OPACITY:
      if (m_Material.ApplyAlphaMap(file.c_str()) != 0) return 1;
      m_Material.m_bOpacityMap = true;
      return 0;
    case MAP_BUMP:
      return LoadBumpMap(file);
    default:
      return 0;
  }
}

// The bump shader is assembled from the working directory; a demo that
// plays from its archive alone carries it in demo.dat, where the assembler
// cannot open it by name, so it is read from there and assembled from memory
// (its errors still name the file).
namespace {

HRESULT AssembleBumpShader(LPD3DXBUFFER* shader, LPD3DXBUFFER* errors) {
  const char* name = "bumpshader.vsh";
  std::error_code error;
  CMemBlock* block = std::filesystem::exists(name, error) ? nullptr : QVLoadFile(name, true);
  if (!block) {
    QVResetLastError();
    return D3DXAssembleShaderFromFileA(name, nullptr, nullptr, 0, shader, errors);
  }
  HRESULT hr = D3DXAssembleShader(reinterpret_cast<LPCSTR>(block->GetPtr()), static_cast<UINT>(block->GetSize()),
                                  nullptr, nullptr, 0, shader, errors);
  block->Close();
  if (FAILED(hr) && *errors) {
    std::string text = static_cast<const char*>((*errors)->GetBufferPointer());
    const std::string memory = "(memory)";
    if (text.compare(0, memory.size(), memory) == 0) text.replace(0, memory.size(), name);
    (*errors)->Release();
    D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), errors);
    if (*errors) std::memcpy((*errors)->GetBufferPointer(), text.c_str(), text.size() + 1);
  }
  return hr;
}

}  // namespace

int C3ddLoader::LoadBumpMap(const std::string& file) {
  if (m_bDiffuseMap) {
    m_Material.m_iTexture[1] = m_Material.m_iTexture[0];
    m_Material.m_iColorOp[1] = D3DTOP_MODULATE;
    m_Material.m_iColorArg1[1] = D3DTA_TEXTURE;
    m_Material.m_iColorArg2[1] = D3DTA_CURRENT;
    m_bDiffuseMap = false;
  }
  if (m_Material.LoadTexture(file.c_str(), 0) != 0) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("ERROR: loading normal map texture '%s' failed at %s(%d)", file.c_str(), "scene",
                                    1865);
    return 1;
  }
  m_Material.m_iColorOp[0] = D3DTOP_DOTPRODUCT3;
  m_Material.m_iColorArg1[0] = D3DTA_TEXTURE;
  m_Material.m_iColorArg2[0] = D3DTA_DIFFUSE;
  m_Material.m_iAlphaOp[0] = D3DTOP_DISABLE;
  LPD3DXBUFFER shader = nullptr, errors = nullptr;
  if (FAILED(AssembleBumpShader(&shader, &errors))) {
    if (errors) QVErrorLog("%s", static_cast<const char*>(errors->GetBufferPointer()));
    if (errors) errors->Release();
    if (shader) shader->Release();
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("ERROR: the bump shader 'bumpshader.vsh' could not be assembled");
    return 1;
  }
  if (errors) errors->Release();
  IDirect3DVertexShader9* created = qvcore::QVCreateVertexShader(static_cast<const DWORD*>(shader->GetBufferPointer()));
  shader->Release();
  // One shader serves every bump material; a later bump map replaces it.
  if (created) {
    if (g_pBumpVertexShader) g_pBumpVertexShader->Release();
    g_pBumpVertexShader = created;
  }
  m_Material.m_bBump = true;
  return 0;
}

int C3ddLoader::OnMaterialEnd() {
  m_Material.m_bLighting = true;
  CMaterial copy = m_Material;
  g_pMaterialManager->RegisterMaterial(copy);
  return 0;
}

// ---- Hierarchy ----

int C3ddLoader::OnHierarchyNode(const std::string& name, int16_t, int16_t) {
  std::snprintf(g_szCurrentName, sizeof g_szCurrentName, "%s", name.c_str());
  return 0;
}

int C3ddLoader::OnHierarchyChild(int16_t nodeId, int16_t parentId) {
  std::vector<CObject*>& objects = m_Scene.ObjectList();
  if (objects.empty()) {
    QVErrorLog("Error while reading hierarchy out of 3DD-file!");
    return 0;
  }
  objects.back()->SetNodeID(nodeId);
  objects.back()->SetParentID(parentId);
  return 0;
}

// ---- After the read ----

void C3ddLoader::LinkHierarchy() {
  std::vector<CObject*>& objects = m_Scene.ObjectList();
  // The first object with each node id: a search of the list per object cost
  // a file of many objects the square of their number.
  std::unordered_map<int, CObject*> firstWithId;
  for (CObject* o : objects) firstWithId.emplace(o->GetNodeID(), o);
  for (CObject* o : objects) {
    if (o->GetParentID() == -1) continue;
    auto found = firstWithId.find(o->GetParentID());
    if (found == firstWithId.end()) continue;
    CObject* father = found->second;
    // A link that would close a loop (an object its own ancestor) is not
    // made: the object stays a root, and animation and drawing end.
    if (IsInChain(father, o)) {
      QVErrorLog("Object '%s' cannot be a child of its own descendant; it stays a root", o->GetObjectName());
      continue;
    }
    o->SetFather(father);
  }
}

CObject* C3ddLoader::TooDeep() const {
  for (CObject* o : m_Scene.ObjectList()) {
    int levels = 1;
    for (const CObject* f = o->GetFather(); f; f = f->GetFather())
      if (++levels > k3ddMaxHierarchyDepth) return o;
  }
  return nullptr;
}

int C3ddLoader::Finish() {
  LinkHierarchy();
  std::vector<CObject*>& objects = m_Scene.ObjectList();
  if (CObject* deep = TooDeep()) {
    QVSetLastError(QV_ERR_CORRUPT_DATA);
    QVSetAdditionalErrorInformation("the hierarchy of the file is deeper than %d levels (at node id %d, '%s')",
                                    k3ddMaxHierarchyDepth, deep->GetNodeID(), deep->GetObjectName());
    QVPrintLastError();
    QVResetLastError();
    // Cameras and lights stay with their managers: none may keep a link
    // into the models the scene destroys.
    for (CObject* o : objects) o->SetFather(nullptr);
    m_Scene.Clear();
    return 1;
  }
  for (CObject* o : objects) o->SetMatrixDefault(o->GetFileMatrix());
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  for (CObject* o : objects)
    if (!o->GetFather()) CScene::CalcObject2WorldMatrix(o, identity);
  for (CObject* o : objects)
    if (!o->GetFather()) o->Animate(0);
  for (CObject* o : objects) o->SetBindMatrix(o->GetWorldMatrix());
  m_Scene.SetCastShadows(false);
  bool failed = false;
  for (CComplexModel* model : m_Scene.ComplexModels()) {
    for (CObject* dummy : model->m_vDummies)
      if (!dummy->GetFather()) model->m_vRootObjects.push_back(dummy);
    if (!model->m_bPrepared && !failed) PrepareModel(*model, failed);
  }
  return 0;
}

// The distinct bone ids of the skin records in order of first appearance,
// each bound to the first object of the file with that node id.
void C3ddLoader::GatherBones(CMesh& mesh) {
  std::vector<int> ids;
  for (const _sAniVertex& record : mesh.SkinRecords())
    for (int id : record.bones)
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  const std::vector<CObject*>& objects = m_Scene.ObjectList();
  for (int id : ids) {
    auto bone = std::find_if(objects.begin(), objects.end(), [&](const CObject* o) { return o->GetNodeID() == id; });
    if (bone != objects.end()) mesh.Bones().push_back(*bone);
  }
}

void C3ddLoader::PrepareModel(CComplexModel& model, bool& failed) {
  for (CMesh* mesh : model.m_vMeshes) {
    // A mesh under a dummy is drawn from the model as well: no mesh above it
    // would draw it.
    if (!mesh->GetFather() || mesh->GetFather()->GetObjectType() != 1) model.m_vRootMeshes.push_back(mesh);
    mesh->SetCastShadow(std::strncmp(mesh->GetObjectName(), "sky", 3) != 0);
    const bool skinned = !mesh->SkinRecords().empty();
    mesh->SetSkinned(skinned);
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &mesh->GetFileWorldMatrix());
    mesh->TransformCoords(inverse);
    if (skinned) {
      mesh->TransformCoords(mesh->GetBindMatrix());
      GatherBones(*mesh);
      mesh->SetRecalcBoundingBox(QV_RECALC_BOUNDINGBOX);
      mesh->SetRecalcNormals(QV_RECALC_NORMALS);
    }
    if (mesh->Prepare4Rendering3DD(skinned ? unsigned{QV_PREP_UPDATE_VBS} : 0u, 0, false) != 0) {
      QVPrintLastError();
      QVResetLastError();
      failed = true;
      return;
    }
    if (skinned) mesh->PrepareSkinAndBones();
  }
  model.m_bPrepared = true;
}

}  // namespace qvengine
