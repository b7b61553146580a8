// A bump-mapped scene loaded from a 3dd file and drawn headless: the bump
// material the loader builds, and every pixel of a bump-mapped square under
// a directional light against the dot product the texture stages compute.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/imagewrite/imagewrite.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/core/texturemanager.h"
#include "qvengine/scene/ComplexModel.h"
#include "qvengine/scene/Mesh.h"
#include "qvengine/scene/scene.h"
#include "tests/qvengine/scene/3ddFixture.h"
#include "tests/qvengine/scene/SceneFixture.h"

using namespace qvengine;
using namespace qvtest;

namespace {

// Normal map, 2 x 2 texels, top row first: straight out of the surface,
// tilted 45 degrees towards +u; towards +v, towards -u.
const DWORD kNormals[2][2] = {{0x8080FF, 0xDA80DA}, {0x80DADA, 0x2580DA}};
const DWORD kDiffuse = 0xFFFF80;                      // the bump material's diffuse map
const DWORD kStripes[2] = {0xFF0000, 0x0000FF};       // the plain material's map, left and right
const D3DXVECTOR3 kLightPosition(-4, 2, -8);          // shining at the origin
const float kPixelsPerUnit = 30.0f / std::tan(0.4f);  // at z = 0, field of view 0.8, camera 10 away

void WritePicture(const char* name, int width, int height, const DWORD* rgb) {
  std::vector<unsigned char> rgba;
  for (int i = 0; i < width * height; ++i)
    rgba.insert(rgba.end(), {(unsigned char)(rgb[i] >> 16), (unsigned char)(rgb[i] >> 8), (unsigned char)rgb[i], 255});
  ASSERT_TRUE(QVWritePNG(name, width, height, rgba.data(), width * 4));
}

void MaterialProps(C3ddWriter& w) {
  w.Begin(CHUNK_MATERIAL_PROPS);
  w.F32(0), w.F32(0), w.F32(0);                               // ambient
  w.F32(1), w.F32(1), w.F32(1);                               // diffuse
  w.F32(0), w.F32(0), w.F32(0);                               // specular
  w.F32(0), w.F32(0), w.F32(0), w.U8(0), w.F32(0), w.F32(0);  // shininess, strength, transparency, unused
  w.U8(0), w.U8(0), w.U8(0);
  w.End();
}

void Map(C3ddWriter& w, uint8_t kind, const char* path) {
  w.Begin(CHUNK_MAP), w.U8(kind), w.Str(""), w.Str(""), w.Zeros(8), w.Str(path);
  w.U8(0), w.F32(0), w.F32(0), w.F32(1), w.F32(1), w.Zeros(28), w.End();
}

// Two squares of half size 1.5 facing the camera, at x = -2 (bump material)
// and x = +2 (plain), one mesh; file u grows along +x and v along +y.
void Panel(C3ddWriter& w) {
  w.Begin(CHUNK_MESH);
  w.Begin(CHUNK_MESH_MATRIX), w.Matrix(Translation(0, 0, 0)), w.End();
  w.Begin(CHUNK_VERTICES), w.U32(8);
  for (float cx : {-2.0f, 2.0f})
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) w.Vec3(D3DXVECTOR3(cx + (2 * i - 1) * 1.5f, (2 * j - 1) * 1.5f, 0));
  w.End();
  w.Begin(CHUNK_TEXCOORDS), w.I32(8);
  for (int s = 0; s < 2; ++s)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) w.F32(float(i)), w.F32(float(j));
  w.End();
  w.Begin(CHUNK_NORMALS);
  for (int i = 0; i < 8; ++i) w.Vec3(D3DXVECTOR3(0, 0, -1));
  w.End();
  const uint32_t faces[4][3] = {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}, {5, 7, 6}};
  w.Begin(CHUNK_FACES), w.U32(4);
  for (const auto& f : faces) w.U32(f[0]), w.U32(f[1]), w.U32(f[2]), w.U32(0);
  w.Begin(CHUNK_FACE_MATERIALS), w.U16(0), w.U16(0), w.U16(1), w.U16(1), w.End();
  w.Begin(CHUNK_FACE_TEXCOORD_INDICES);
  for (const auto& f : faces) w.U32(f[0]), w.U32(f[1]), w.U32(f[2]);
  w.End();
  w.End();
  w.End();
}

void WriteBumpScene() {
  WriteFile("bump.3dd", [](C3ddWriter& w) {
    w.Begin(CHUNK_MATERIAL_LIST), w.U32(2);
    w.Begin(CHUNK_MATERIAL), w.Str("bumpy"), MaterialProps(w);
    Map(w, MAP_DIFFUSE, "C:\\maps\\diffuse.png");
    Map(w, MAP_BUMP, "C:\\maps\\normals.png");
    w.End();
    w.Begin(CHUNK_MATERIAL), w.Str("plain"), MaterialProps(w), Map(w, MAP_DIFFUSE, "stripes.png"), w.End();
    w.End();
    Node(w, "panel", 1, -1, [&] { Panel(w); });
    Node(w, "cam", 2, -1, [&] { Camera(w, D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(0, 0, 0)); });
    Node(w, "sun", 3, -1, [&] {
      w.Begin(CHUNK_LIGHT), w.F32(1), w.F32(1), w.F32(1), w.U8(LIGHT_TARGET_DIRECT);
      w.Matrix(Translation(kLightPosition.x, kLightPosition.y, kLightPosition.z)), w.Matrix(Translation(0, 0, 0));
      w.U8(0), w.U8(0), w.U8(0), w.U8(1), w.U8(0);
      w.End();
    });
  });
  WritePicture("normals.png", 2, 2, &kNormals[0][0]);
  WritePicture("diffuse.png", 1, 1, &kDiffuse);
  WritePicture("stripes.png", 2, 1, kStripes);
  std::filesystem::copy_file(std::filesystem::path(QV_SOURCE_DIR) / "examples/demo/bumpshader.vsh", "bumpshader.vsh");
}

// Which texel of a 2-texel-wide square a screen coordinate falls in, or -1
// within 2 pixels of the square's edges or of the texel border.
int TexelAt(float pixelCentre, float squareStart) {
  const float t = (pixelCentre - squareStart) / (3 * kPixelsPerUnit);  // 0 to 1 across the square
  const float margin = 2 / (3 * kPixelsPerUnit);
  if (t < margin || t > 1 - margin || std::fabs(t - 0.5f) < margin) return -1;
  return t < 0.5f ? 0 : 1;
}

using BumpScene = SceneTest;

TEST_F(BumpScene, TheLoaderMakesABumpMaterialOfTheNormalMapAndTheDiffuseMap) {
  WriteBumpScene();
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd("bump.3dd"), 0) << ReadText("DizizeDa.log");
  CMesh& panel = *scene.ComplexModels()[0]->m_vMeshes[0];
  EXPECT_TRUE(panel.IsBumpMapped());
  ASSERT_EQ(panel.MaterialList().size(), 2u);
  CMaterial *bumpy = nullptr, *plain = nullptr;
  ASSERT_EQ(g_pMaterialManager->GetMaterialData(&bumpy, panel.MaterialList()[0]), 0);
  ASSERT_EQ(g_pMaterialManager->GetMaterialData(&plain, panel.MaterialList()[1]), 0);
  EXPECT_TRUE(bumpy->m_bBump);
  EXPECT_FALSE(plain->m_bBump);
  EXPECT_NE(g_pBumpVertexShader, nullptr);
  // The diffuse map moved to stage 1, the normal map took stage 0.
  auto name = [](int handle) -> std::string {
    const QVTexture* texture = g_pTextureManager->GetTexture(handle);
    return texture ? texture->cName : "(none)";
  };
  EXPECT_EQ(name(bumpy->m_iTexture[0]), "normals.png");
  EXPECT_EQ(name(bumpy->m_iTexture[1]), "diffuse.png");
  EXPECT_EQ(bumpy->m_iColorOp[0], D3DTOP_DOTPRODUCT3);
  EXPECT_EQ(bumpy->m_iColorArg1[0], D3DTA_TEXTURE);
  EXPECT_EQ(bumpy->m_iColorArg2[0], D3DTA_DIFFUSE);
  EXPECT_EQ(bumpy->m_iAlphaOp[0], D3DTOP_DISABLE);
  EXPECT_EQ(bumpy->m_iColorOp[1], D3DTOP_MODULATE);
}

TEST_F(BumpScene, ABumpMapWithoutItsPictureOrItsShaderFailsTheLoad) {
  WriteBumpScene();
  struct {
    const char* what;
    const char* normals;  // the bump map's picture
    const char* shader;   // the text of bumpshader.vsh, or null for no file
    const char* logged;
  } cases[] = {
      {"no normal map", "missing.png", nullptr,
       "ERROR: loading normal map texture 'missing.png' failed at scene(1865)"},
      {"no shader", "normals.png", nullptr, "bumpshader.vsh(0): error: cannot open the file"},
      {"a shader that does not assemble", "normals.png", "vs_1_1\nmov oPos, v0\n",
       "bumpshader.vsh(2): error: input register 'v0' is read but not declared"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("bumpshader.vsh");
    if (c.shader) {
      FILE* f = std::fopen("bumpshader.vsh", "w");
      std::fputs(c.shader, f);
      std::fclose(f);
    }
    WriteFile("bad.3dd", [&](C3ddWriter& w) {
      w.Begin(CHUNK_MATERIAL_LIST), w.U32(1);
      w.Begin(CHUNK_MATERIAL), w.Str("bumpy"), MaterialProps(w), Map(w, MAP_BUMP, c.normals), w.End();
      w.End();
      Node(w, "panel", 1, -1, [&] { Panel(w); });
    });
    CScene scene;
    EXPECT_EQ(scene.GetSceneFrom3dd("bad.3dd"), 1);
    EXPECT_TRUE(scene.ComplexModels().empty());
    EXPECT_NE(ReadText("DizizeDa.log").find(c.logged), std::string::npos) << ReadText("DizizeDa.log");
    EXPECT_EQ(qvcommon::QVGetLastError(), 0);
  }
}

// A demo played from demo.dat alone has its bump shader there too; its
// errors still name the file.
TEST_F(BumpScene, TheShaderComesFromTheArchiveWhenItIsNotBesideTheScene) {
  WriteBumpScene();
  std::filesystem::rename("bumpshader.vsh", "good.vsh");
  {
    FILE* f = std::fopen("bad.vsh", "w");
    std::fputs("vs_1_1\nmov oPos, v0\n", f);
    std::fclose(f);
  }
  struct {
    const char* source;
    int result;
    const char* logged;
  } cases[] = {{"good.vsh", 0, nullptr}, {"bad.vsh", 1, "bumpshader.vsh(2): error: input register 'v0'"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::filesystem::remove("demo.dat");
    std::filesystem::copy_file(c.source, "bumpshader.vsh", std::filesystem::copy_options::overwrite_existing);
    const std::string pack = QV_BIN_DIR "/qvpack -o demo.dat bumpshader.vsh >/dev/null";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    std::filesystem::remove("bumpshader.vsh");
    CScene scene;
    EXPECT_EQ(scene.GetSceneFrom3dd("bump.3dd"), c.result) << ReadText("DizizeDa.log");
    if (c.logged) {
      EXPECT_NE(ReadText("DizizeDa.log").find(c.logged), std::string::npos) << ReadText("DizizeDa.log");
    } else {
      EXPECT_TRUE(scene.ComplexModels()[0]->m_vMeshes[0]->IsBumpMapped());
      EXPECT_NE(g_pBumpVertexShader, nullptr);
    }
  }
}

TEST_F(BumpScene, EveryPixelOfTheBumpedSquareIsItsNormalDottedWithTheLight) {
  WriteBumpScene();
  CScene scene;
  ASSERT_EQ(scene.GetSceneFrom3dd("bump.3dd"), 0) << ReadText("DizizeDa.log");
  qvcore::QVSetBackgroundColor(0, 0, 0, 255);
  for (DWORD stage = 0; stage < 2; ++stage) {
    qvcore::QVSetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    qvcore::QVSetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  }
  qvcore::QVBeginRender(true);
  scene.SetFOV(0.8f);
  scene.Render(0);
  qvcore::QVEndRender(false);
  const std::vector<DWORD> pixels = ReadTarget(qvcore::BackBuffer());

  // In tangent space (S = +x, T = -y as v runs down the picture, W = -z on
  // the normal's side) the unit vector towards the light at (-4, 2, -8) is
  // (-4, -2, 8) / sqrt 84; the shader packs it as L / 2 + 1/2, and the
  // stage gives 4 ((t - 1/2) . (L / 2)) = 2 (t - 1/2) . L, saturated, which
  // stage 1 multiplies by the diffuse map.
  const float towards[3] = {-4 / std::sqrt(84.0f), -2 / std::sqrt(84.0f), 8 / std::sqrt(84.0f)};
  auto expected = [&](DWORD texel) {
    float dot = 0;
    for (int k = 0; k < 3; ++k) dot += 2 * (((texel >> (16 - 8 * k)) & 0xFF) / 255.0f - 0.5f) * towards[k];
    dot = std::clamp(dot, 0.0f, 1.0f);
    DWORD colour = 0;
    for (int k = 0; k < 3; ++k) colour |= DWORD(std::lround(dot * ((kDiffuse >> (16 - 8 * k)) & 0xFF))) << (16 - 8 * k);
    return colour;
  };
  // The plain square, lit: N . L = 8 / sqrt 84, no ambient, times its map.
  const DWORD lit = DWORD(std::lround(8 / std::sqrt(84.0f) * 255));
  const DWORD plain[2] = {lit << 16, lit};

  int checked = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const float cx = x + 0.5f, cy = y + 0.5f;
      const int row = TexelAt(cy, 300 - 1.5f * kPixelsPerUnit);
      const int bump = TexelAt(cx, 400 - 3.5f * kPixelsPerUnit), stripe = TexelAt(cx, 400 + 0.5f * kPixelsPerUnit);
      if (row < 0 || (bump < 0 && stripe < 0)) continue;
      const DWORD want = bump >= 0 ? expected(kNormals[row][bump]) : plain[stripe];
      ASSERT_TRUE(NearRGB(pixels[y * 800 + x] & 0xFFFFFF, want, 2)) << "pixel " << x << ", " << y;
      ++checked;
    }
  // Two squares of about 213 x 213 pixels, less the margins.
  EXPECT_GT(checked, 2 * 190 * 190);
  // Outside the squares the background.
  EXPECT_EQ(ScreenPixel(400, 300), 0u);
  EXPECT_EQ(ScreenPixel(400, 120), 0u);
}

}  // namespace
