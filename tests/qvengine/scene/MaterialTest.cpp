// Materials and the material manager: the registry, how registration settles
// the texture stages, bad indices, and the alpha map.
#include <cstring>

#include "platform/imagewrite/imagewrite.h"
#include "qvengine/core/texturemanager.h"
#include "tests/qvengine/scene/SceneFixture.h"

using namespace qvengine;
using namespace qvtest;

namespace {

using Material = SceneTest;

// A new manager already holds one material at index 0: named Standard in both name fields, lit,
// stage 0 selecting its first argument, diffuse red 1, ambient red 0 and an environment texture
// matrix with _22 = -0.5.
TEST_F(Material, FreshManagerHoldsTheLitStandardMaterial) {
  CMaterialManager manager;
  EXPECT_EQ(manager.GetMaterialCount(), 1);
  CMaterial* standard = nullptr;
  ASSERT_EQ(manager.GetMaterialData(&standard, 0), 0);
  EXPECT_STREQ(standard->m_szName, "Standard");
  EXPECT_STREQ(standard->m_szName2, "Standard");
  EXPECT_TRUE(standard->m_bLighting);
  EXPECT_EQ(standard->m_iColorOp[0], D3DTOP_SELECTARG1);
  EXPECT_EQ(standard->m_Material.Diffuse.r, 1.0f);
  EXPECT_EQ(standard->m_Material.Ambient.r, 0.0f);
  EXPECT_EQ(standard->m_mtrxEnvTexture._22, -0.5f);
}

// Each row gives the texture indices and bump flag going in, plus the stage 0 and stage 1
// operations and arguments expected after registration: no texture selects diffuse and disables
// stage 1, texture 0 modulates, and texture 1 modulates the current result in stage 1.
TEST_F(Material, RegistrationSettlesTheStagesByTheTexturesPresent) {
  struct {
    int texture0, texture1;
    bool bump;
    int op0, arg1_0, arg2_0, op1, arg1_1, arg2_1;
  } cases[] = {
      {-1, -1, false, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_DISABLE, D3DTA_DIFFUSE, D3DTA_TEXTURE},
      {3, -1, false, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_DISABLE, D3DTA_DIFFUSE, D3DTA_TEXTURE},
      {3, 4, false, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE},
      // A bump material keeps its own stage 0 (the normal map's dot product).
      {3, 4, true, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE},
  };
  CMaterialManager manager;
  for (const auto& c : cases) {
    CMaterial m;
    m.m_iTexture[0] = c.texture0;
    m.m_iTexture[1] = c.texture1;
    m.m_bBump = c.bump;
    // Blending is set on every input but read back false, so registration clears it whatever the
    // textures.
    m.m_bAlphaBlending = true;
    // The comma operator keeps all three assignments under the if, so only the bump row presets
    // its stage 0.
    if (c.bump) m.m_iColorOp[0] = D3DTOP_DOTPRODUCT3, m.m_iColorArg1[0] = D3DTA_TEXTURE, m.m_iColorArg2[0] = 0;
    int index = manager.RegisterMaterial(m);
    // Each registration appends: Standard sits at 0, so the four rows land at 1 to 4 and the count
    // ends at 5.
    EXPECT_EQ(index, manager.GetMaterialCount() - 1);
    CMaterial* stored = nullptr;
    ASSERT_EQ(manager.GetMaterialData(&stored, index), 0);
    EXPECT_FALSE(stored->m_bAlphaBlending);
    EXPECT_EQ(stored->m_iColorOp[0], c.op0) << index;
    EXPECT_EQ(stored->m_iColorArg1[0], c.arg1_0) << index;
    EXPECT_EQ(stored->m_iColorArg2[0], c.arg2_0) << index;
    EXPECT_EQ(stored->m_iColorOp[1], c.op1) << index;
    EXPECT_EQ(stored->m_iColorArg1[1], c.arg1_1) << index;
    EXPECT_EQ(stored->m_iColorArg2[1], c.arg2_1) << index;
  }
  EXPECT_EQ(manager.GetMaterialCount(), 5);
}

TEST_F(Material, DdsTextureBlendsUntilRegistered) {
  CMaterial m;
  // The file does not exist: the flag is set before the load is tried.
  EXPECT_EQ(m.LoadTexture("wall.DDS", 0), 1);
  EXPECT_TRUE(m.m_bAlphaBlending);
  EXPECT_EQ(m.m_iTexture[0], -1);
  EXPECT_EQ(qvcommon::QVGetLastError(), qvcommon::QV_OK);
  CMaterialManager manager;
  CMaterial* stored = nullptr;
  // The copy stored by registration has blending cleared, as with the plain materials above.
  ASSERT_EQ(manager.GetMaterialData(&stored, manager.RegisterMaterial(m)), 0);
  EXPECT_FALSE(stored->m_bAlphaBlending);
  // A material has two texture slots.
  EXPECT_EQ(m.LoadTexture("wall.png", 2), 1);
}

TEST_F(Material, IndicesPastTheRegistryFailWithoutTouchingTheDevice) {
  CMaterialManager manager;
  D3DMATERIAL9 marker = {};
  marker.Power = 7.0f;
  qvcore::QVSetMaterial(&marker);
  // Only Standard is registered, so index 1 fails; the device still holds the marker's Power of 7
  // afterwards, showing the check comes before any device call.
  EXPECT_EQ(manager.SetMaterial(1), 1);
  EXPECT_EQ(qvcommon::QVGetLastError(), qvcommon::QV_ERR_UNEXPECTED_VALUE);
  EXPECT_STREQ(qvcommon::QVGetAdditionalErrorInformation(), "File: 'MaterialManager' Line: '465'");
  D3DMATERIAL9 current = {};
  qvcore::Device()->GetMaterial(&current);
  EXPECT_EQ(current.Power, 7.0f);
  qvcommon::QVResetLastError();
  CMaterial* out = nullptr;
  // A bad index also writes null to the out pointer and records where it failed.
  EXPECT_EQ(manager.GetMaterialData(&out, 1), 1);
  EXPECT_EQ(out, nullptr);
  EXPECT_STREQ(qvcommon::QVGetAdditionalErrorInformation(), "File: 'MaterialManager' Line: '500'");
  qvcommon::QVResetLastError();

  // Index 0 reaches the device: Standard's power 0 replaces the marker and its diffuse green is 1.
  EXPECT_EQ(manager.SetMaterial(0), 0);
  qvcore::Device()->GetMaterial(&current);
  EXPECT_EQ(current.Power, 0.0f);
  EXPECT_EQ(current.Diffuse.g, 1.0f);
}

TEST_F(Material, SetMaterialDataOverwritesAsGivenOrRegisters) {
  CMaterialManager manager;
  CMaterial m;
  m.m_bAlphaBlending = true;
  // An existing index is overwritten as given: blending stays on and the count stays 1.
  EXPECT_EQ(manager.SetMaterialData(m, 0), 0);
  CMaterial* stored = nullptr;
  manager.GetMaterialData(&stored, 0);
  EXPECT_TRUE(stored->m_bAlphaBlending);
  EXPECT_EQ(manager.GetMaterialCount(), 1);
  // An index past the end registers instead, appending at 1, and that path clears blending like
  // RegisterMaterial.
  EXPECT_EQ(manager.SetMaterialData(m, 9), 0);
  EXPECT_EQ(manager.GetMaterialCount(), 2);
  manager.GetMaterialData(&stored, 1);
  EXPECT_FALSE(stored->m_bAlphaBlending);
}

// A PNG of RGB pixels in the working directory.
void WritePicture(const char* name, int width, int height, const std::vector<DWORD>& rgb) {
  // Each 0xRRGGBB value splits into R, G, B bytes plus alpha 255: 0x102030 becomes 0x10, 0x20,
  // 0x30, 0xFF; rows are width * 4 bytes.
  std::vector<unsigned char> rgba;
  for (DWORD c : rgb)
    rgba.insert(rgba.end(), {(unsigned char)(c >> 16), (unsigned char)(c >> 8), (unsigned char)c, 255});
  ASSERT_TRUE(QVWritePNG(name, width, height, rgba.data(), width * 4));
}

TEST_F(Material, AlphaMapWritesTheGreyValueIntoTheTextureAlpha) {
  CMaterial m;
  // Slot 0 holds no texture yet, so the alpha map has nothing to write into.
  EXPECT_EQ(m.ApplyAlphaMap("alpha.png"), 1);
  EXPECT_STREQ(qvcommon::QVGetAdditionalErrorInformation(), "ERROR: No diffuse map set for alpha map 'alpha.png'");
  qvcommon::QVResetLastError();

  WritePicture("diffuse.png", 2, 2, {0x102030, 0x405060, 0x708090, 0xA0B0C0});
  WritePicture("alpha.png", 2, 2, {0xFF0000, 0x1E3C5A, 0xFFFFFF, 0x000000});
  WritePicture("small.png", 1, 1, {0});
  ASSERT_EQ(m.LoadTexture("diffuse.png", 0), 0);
  // The 1 x 1 map does not match the 2 x 2 diffuse texture and is refused; a file that does not
  // exist fails too.
  EXPECT_EQ(m.ApplyAlphaMap("small.png"), 1);
  EXPECT_STREQ(qvcommon::QVGetAdditionalErrorInformation(),
               "ERROR: ApplyAlphaMap failed. Alphamap 'small.png' has wrong width and/or height.");
  qvcommon::QVResetLastError();
  EXPECT_EQ(m.ApplyAlphaMap("missing.png"), 1);
  qvcommon::QVResetLastError();

  ASSERT_EQ(m.ApplyAlphaMap("alpha.png"), 0);
  // The alpha lands in the diffuse texture loaded into slot 0, fetched here through the texture
  // manager.
  IDirect3DTexture9* texture = g_pTextureManager->GetTexture(m.m_iTexture[0])->pTexture;
  D3DLOCKED_RECT rect{};
  ASSERT_EQ(texture->LockRect(0, &rect, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Rows are Pitch bytes apart, which can exceed 2 * 4, so each row starts from the byte pointer
  // before casting.
  auto row = [&](int y) {
    return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(rect.pBits) + y * rect.Pitch);
  };
  // (255 + 0 + 0) / 3 = 85; (30 + 60 + 90) / 3 = 60; the colour stays.
  const DWORD expected[4] = {0x55102030, 0x3C405060, 0xFF708090, 0x00A0B0C0};
  // Texel i sits in row i / 2 and column i % 2, the order WritePicture laid the pixels out.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(row(i / 2)[i % 2], expected[i]) << i;
  texture->UnlockRect(0);
}

}  // namespace
