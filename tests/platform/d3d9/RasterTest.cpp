// Rasterisation and transforms: culling and winding, depth, stencil, flat
// shading, wireframe, transformed vertices, lighting and the gamma ramp.
#include <cstring>

#include "platform/d3dxmath/d3dx9math.h"
#include "tests/platform/d3d9/DeviceFixture.h"

namespace {

// Matches D3DFVF_XYZ | D3DFVF_NORMAL: a position, then a normal, 24 bytes.
struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
};

D3DMATRIX Identity() {
  D3DMATRIX m = {};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

class RasterTest : public DeviceTest {
 protected:
  // Every test starts unlit, with stage 0 passing the vertex diffuse straight out, colour cleared
  // to black, depth to 1.0 and stencil to 0.
  void SetUp() override {
    DeviceTest::SetUp();
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  }
  // Draws one pre-transformed, vertex-coloured triangle from memory and expects the call to
  // succeed.
  void Triangle(const TLVertex (&v)[3]) {
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TLVertex)), D3D_OK);
  }
};

}  // namespace

TEST_F(RasterTest, CullModesCullByScreenWinding) {
  // Clockwise on screen (y down) is the front face.
  const TLVertex cw[3] = {{0, 0, 0, 1, 0xFFFF0000}, {16, 0, 0, 1, 0xFFFF0000}, {0, 16, 0, 1, 0xFFFF0000}};
  // Same three corners as cw with the last two swapped. Both triangles cover pixel (3,3).
  const TLVertex ccw[3] = {{0, 0, 0, 1, 0xFF00FF00}, {0, 16, 0, 1, 0xFF00FF00}, {16, 0, 0, 1, 0xFF00FF00}};
  struct {
    DWORD cull;
    DWORD expected;
  } cases[] = {{D3DCULL_CCW, 0xFFFF0000}, {D3DCULL_CW, 0xFF00FF00}, {D3DCULL_NONE, 0xFF00FF00}};
  for (const auto& c : cases) {
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, c.cull);
    Triangle(cw);
    Triangle(ccw);
    EXPECT_TRUE(ColorNear(Pixel(3, 3), c.expected)) << "cull mode " << c.cull;
  }
}

TEST_F(RasterTest, DepthTestKeepsTheNearerSurface) {
  m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  // Depth starts at 1.0 from SetUp, so the red rect at 0.5 passes and writes 0.5 over the whole
  // 8×8 area.
  DrawRect(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFF0000, 0.5f);
  DrawRect(-0.5f, -0.5f, 3.5f, 7.5f, 0xFF00FF00, 0.7f);  // behind: hidden
  DrawRect(3.5f, -0.5f, 7.5f, 7.5f, 0xFF0000FF, 0.3f);   // in front
  DrawRect(-0.5f, 3.5f, 7.5f, 7.5f, 0xFFFFFFFF, 0.5f);   // equal: LESS fails
  EXPECT_TRUE(ColorNear(Pixel(1, 1), 0xFFFF0000));
  EXPECT_TRUE(ColorNear(Pixel(5, 1), 0xFF0000FF));
  // Pixel (1,5) lies where the white rect met the equal depth 0.5, which LESS rejects, so red
  // remains.
  EXPECT_TRUE(ColorNear(Pixel(1, 5), 0xFFFF0000));
  // With depth testing off, the depth of 0.9 no longer matters and white is drawn.
  m_pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  DrawRect(-0.5f, 3.5f, 7.5f, 7.5f, 0xFFFFFFFF, 0.9f);
  EXPECT_TRUE(ColorNear(Pixel(1, 5), 0xFFFFFFFF));
}

TEST_F(RasterTest, StencilIncrementAndDecrementWrap) {
  m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  struct {
    DWORD clearValue, op, after;
  } cases[] = {{255, D3DSTENCILOP_INCR, 0}, {0, D3DSTENCILOP_DECR, 255}, {255, D3DSTENCILOP_INCRSAT, 255}};
  for (const auto& c : cases) {
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, c.clearValue);
    m_pDevice->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    m_pDevice->SetRenderState(D3DRS_STENCILPASS, c.op);
    // With colour writes off, the first rect (pixels 0..3) changes only the stencil.
    m_pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    DrawRect(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
    // Only pixels whose stencil now equals the expected value turn green.
    m_pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    m_pDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    m_pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    m_pDevice->SetRenderState(D3DRS_STENCILREF, c.after);
    // The second rect covers pixels 0..7 and draws green only where the stencil equals the
    // expected value.
    DrawRect(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF00FF00);
    m_pDevice->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    // Pixel (5,5) lies outside the first rect and keeps the cleared stencil. It turns green only
    // when that value already equals the expected one, as with INCRSAT, where 255 stays 255.
    bool bChanged = c.after != c.clearValue;
    EXPECT_TRUE(ColorNear(Pixel(1, 1), 0xFF00FF00)) << "op " << c.op;
    EXPECT_TRUE(ColorNear(Pixel(5, 5), bChanged ? 0xFF000000 : 0xFF00FF00)) << "op " << c.op;
  }
}

TEST_F(RasterTest, StencilLessEqualComparesReferenceAgainstStoredValue) {
  // The shadow pass: REF 1, LESSEQUAL passes where 1 <= stencil.
  m_pDevice->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
  D3DRECT r = {0, 0, 4, 4};
  // D3DRECT takes x1, y1, x2, y2 with the far edges excluded, so stencil 2 goes to pixels 0..3 in
  // each direction and the rest stays 0.
  m_pDevice->Clear(1, &r, D3DCLEAR_STENCIL, 0, 1.0f, 2);
  m_pDevice->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  m_pDevice->SetRenderState(D3DRS_STENCILREF, 1);
  m_pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
  DrawRect(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFFFFFF);
  // At (1,1) the test is 1 <= 2, which passes. At (5,5) it is 1 <= 0, which fails and leaves
  // SetUp's black.
  EXPECT_TRUE(ColorNear(Pixel(1, 1), 0xFFFFFFFF));
  EXPECT_TRUE(ColorNear(Pixel(5, 5), 0xFF000000));
}

TEST_F(RasterTest, FlatShadingTakesTheFirstVertex) {
  m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  const TLVertex v[3] = {{0, 0, 0, 1, 0xFFFF0000}, {30, 0, 0, 1, 0xFF00FF00}, {0, 30, 0, 1, 0xFF0000FF}};
  Triangle(v);
  // Both points lie near the green and blue vertices, far from the red first vertex, yet still
  // come out red.
  EXPECT_TRUE(ColorNear(Pixel(20, 2), 0xFFFF0000));
  EXPECT_TRUE(ColorNear(Pixel(2, 20), 0xFFFF0000));
  m_pDevice->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  Triangle(v);
  // With Gouraud shading, (20,2) carries weight 2/3 from green and about 0.27 from red, so its red
  // channel is near 68. That is farther than 40 from red.
  EXPECT_FALSE(ColorNear(Pixel(20, 2), 0xFFFF0000, 40));
}

TEST_F(RasterTest, WireframeDrawsOnlyEdges) {
  m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  DrawRect(4, 4, 30, 30, 0xFFFFFFFF);
  // (12,4) lies on the top edge. (10,20) lies inside the rect and stays black.
  EXPECT_TRUE(ColorNear(Pixel(12, 4), 0xFFFFFFFF));
  EXPECT_TRUE(ColorNear(Pixel(10, 20), 0xFF000000));
}

TEST_F(RasterTest, TransformedVerticesMapClipSpaceYUpToRowsDown) {
  // Identity transforms: the quad covers x in [-1, 0], y in [0, 1], the
  // top-left quarter, i.e. pixels [0, 32) x [0, 24) with centres on integers.
  const float q[6][4] = {{-1, 1, 0.5f, 0}, {0, 1, 0.5f, 0}, {-1, 0, 0.5f, 0},
                         {0, 1, 0.5f, 0},  {0, 0, 0.5f, 0}, {-1, 0, 0.5f, 0}};
  struct V {
    float x, y, z;
    D3DCOLOR c;
  } v[6];
  // The fourth value of each row of q is not used.
  for (int i = 0; i < 6; ++i) v[i] = {q[i][0], q[i][1], q[i][2], 0xFF00FF00};
  m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  // With identity world, view and projection, positions are already clip coordinates.
  ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(V)), D3D_OK);
  auto px = Read();
  EXPECT_TRUE(ColorNear(px[0], 0xFF00FF00));
  // (31,23) is the last pixel inside; (32,23) and (31,24) are the first pixels outside, to the
  // right and below.
  EXPECT_TRUE(ColorNear(px[23 * kWidth + 31], 0xFF00FF00));
  EXPECT_TRUE(ColorNear(px[23 * kWidth + 32], 0xFF000000));
  EXPECT_TRUE(ColorNear(px[24 * kWidth + 31], 0xFF000000));
}

TEST_F(RasterTest, DirectionalLightScalesMaterialDiffuseByTheNormal) {
  D3DMATERIAL9 material = {};
  material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  m_pDevice->SetMaterial(&material);
  D3DLIGHT9 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
  light.Direction = {0.0f, 0.0f, 1.0f};
  ASSERT_EQ(m_pDevice->SetLight(0, &light), D3D_OK);
  ASSERT_EQ(m_pDevice->LightEnable(0, TRUE), D3D_OK);
  // A spot light whose cone angles are 0 lights nothing.
  D3DLIGHT9 spot = light;
  // Copied from light, so Theta and Phi are still 0 from its zero initialisation. This light must
  // add nothing.
  spot.Type = D3DLIGHT_SPOT;
  spot.Position = {0.0f, 0.0f, -1.0f};
  spot.Range = 1e6f;
  spot.Attenuation0 = 1.0f;
  ASSERT_EQ(m_pDevice->SetLight(1, &spot), D3D_OK);
  ASSERT_EQ(m_pDevice->LightEnable(1, TRUE), D3D_OK);
  m_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // For scale 1, N · -Direction is 1, so the colour is the light diffuse (1, 0.5, 0.25) plus
  // ambient 0x10 ≈ 0.063. Red saturates to 0xFF, green is 127.5 + 16 ≈ 0x90, and blue is 63.75 +
  // 16 ≈ 0x50.
  m_pDevice->SetRenderState(D3DRS_AMBIENT, 0x00101010);
  m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  LitVertex v[4] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};
  struct {
    float scale;
    DWORD expected;
  } cases[] = {{1.0f, 0xFFFF9050}, {2.0f, 0xFF905030}};
  for (const auto& c : cases) {
    // Normals are not renormalised: a world scaled by 2 halves N.L.
    // The engine hands D3DX matrices to the device.
    D3DXMATRIX world = Identity();
    world._11 = world._22 = world._33 = c.scale;
    D3DMATRIX proj = Identity();
    // Dividing the projection by the scale undoes the world scale, so the quad covers the same
    // pixels. Its z of 0.5 × 2 × 0.5 stays 0.5.
    proj._11 = proj._22 = 1.0f / c.scale;
    proj._33 = 1.0f / c.scale;
    m_pDevice->SetTransform(D3DTS_WORLD, &world);
    m_pDevice->SetTransform(D3DTS_PROJECTION, &proj);
    ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), D3D_OK);
    EXPECT_TRUE(ColorNear(Pixel(32, 24), c.expected, 1)) << "scale " << c.scale;
  }
}

TEST_F(RasterTest, GammaRampChangesWhatTheViewerSees) {
  D3DGAMMARAMP ramp;
  m_pDevice->GetGammaRamp(0, &ramp);
  // The default ramp is the identity, so its ends are 0 and 65535.
  EXPECT_EQ(ramp.red[255], 65535);
  EXPECT_EQ(ramp.blue[0], 0);
  // The engine's ramp for (0, 128, 1000): entry i = min(i (v + 2), 65535).
  const int v[3] = {0, 128, 1000};
  WORD* channels[3] = {ramp.red, ramp.green, ramp.blue};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) channels[c][i] = (WORD)std::min(i * (v[c] + 2), 65535);
  m_pDevice->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF6442, 1.0f, 0);
  auto plain = Read();
  // The stored colour is unaffected. Only the second read, with its flag set, shows the ramp
  // applied, as the expectations below require.
  auto seen = Read(nullptr, true);
  EXPECT_TRUE(ColorNear(plain[0], 0xFFFF6442));
  // Red 255 -> 510 -> 1; green 100 -> 13000 -> 50; blue 66 -> saturated.
  EXPECT_TRUE(ColorNear(seen[0], 0xFF0132FF));
}

TEST_F(RasterTest, TextureTransformTranslatesTwoDimensionalCoordinatesByTheThirdRow) {
  // (u, v) is transformed as (u, v, 1, 0): _31 and _32 translate.
  IDirect3DTexture9* pTexture = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
  struct V {
    float x, y, z;
    float u, v;
  } quad[4] = {
      {-1, 1, 0.5f, 0.1f, 0.5f}, {1, 1, 0.5f, 0.4f, 0.5f}, {-1, -1, 0.5f, 0.1f, 0.5f}, {1, -1, 0.5f, 0.4f, 0.5f}};
  m_pDevice->SetTexture(0, pTexture);
  m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  // The quad's u runs from 0.1 to 0.4, inside the red first texel of the 2-texel texture, so
  // before any transform the centre is red.
  EXPECT_TRUE(ColorNear(Pixel(32, 24), 0xFFFF0000));
  D3DMATRIX shift = Identity();
  shift._31 = 0.5f;
  shift._41 = 7.0f;  // the fourth row meets the 0 of (u, v, 1, 0)
  // With _31 = 0.5, u becomes u + 0.5 (0.6 to 0.9), inside the green texel. _32 is 0 and _22 is 1,
  // so v stays 0.5.
  m_pDevice->SetTransform(D3DTS_TEXTURE0, &shift);
  // COUNT2 makes the stage use two of the transformed coordinates.
  m_pDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  EXPECT_TRUE(ColorNear(Pixel(32, 24), 0xFF00FF00));
  m_pDevice->SetTexture(0, nullptr);
  pTexture->Release();
}

TEST_F(RasterTest, CameraSpaceReflectionThroughTheEnvironmentMatrix) {
  // A quad facing the camera reflects the view straight back: the
  // environment matrix maps (rx, ry, rz, 1) to u = .5 rx + .5, v = -.5 ry + .5,
  // so its centre samples the middle texel.
  std::vector<DWORD> texels(9, 0xFF000000);
  // Index 4 is the centre of the row-major 3×3 grid; every other texel is black.
  texels[4] = 0xFFFFFFFF;
  IDirect3DTexture9* pTexture = MakeTexture(3, 3, texels);
  LitVertex quad[4] = {{-1, 1, 2, 0, 0, -1}, {1, 1, 2, 0, 0, -1}, {-1, -1, 2, 0, 0, -1}, {1, -1, 2, 0, 0, -1}};
  D3DMATRIX env = {};
  env._11 = 0.5f, env._22 = -0.5f, env._41 = 0.5f, env._42 = 0.5f, env._43 = 1.0f, env._44 = 1.0f;
  D3DMATRIX proj = Identity();
  // The quad lies at z = 2, and _33 = 0.25 brings its depth to 0.5, inside the depth range.
  proj._33 = 0.25f;
  m_pDevice->SetTransform(D3DTS_PROJECTION, &proj);
  m_pDevice->SetTransform(D3DTS_TEXTURE0, &env);
  m_pDevice->SetTexture(0, pTexture);
  m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_pDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  m_pDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  // Clamp keeps coordinates past 0 or 1 on the black edge texels instead of wrapping them back
  // toward the white centre.
  m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(LitVertex)), D3D_OK);
  EXPECT_TRUE(ColorNear(Pixel(32, 24), 0xFFFFFFFF));
  // Near the corners the reflection leans out: u about .7 at the right.
  EXPECT_TRUE(ColorNear(Pixel(62, 24), 0xFF000000));
  // At the top edge, v leaves the middle third in the same way, giving black.
  EXPECT_TRUE(ColorNear(Pixel(32, 1), 0xFF000000));
  m_pDevice->SetTexture(0, nullptr);
  pTexture->Release();
}

TEST_F(RasterTest, PointLightAttenuatesAndSpecularIsAddedAfterTheStages) {
  D3DMATERIAL9 material = {};
  material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Specular = {0.0f, 0.0f, 1.0f, 1.0f};
  m_pDevice->SetMaterial(&material);
  m_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  LitVertex quad[4] = {
      {-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};
  // Every corner is sqrt(3) from the light: N.L = 1/sqrt(3), attenuation
  // 1/d^2 = 1/3, so each corner (and the centre) gets 0.192.
  D3DLIGHT9 point = {};
  point.Type = D3DLIGHT_POINT;
  point.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  // The light is 1 from the quad's centre, but lighting is done per vertex and the centre colour
  // is interpolated from the corners: 0.192 × 255 ≈ 49 = 0x31.
  point.Position = {0.0f, 0.0f, -0.5f};
  point.Attenuation2 = 1.0f;
  struct {
    float range;
    DWORD expected;
  } cases[] = {{10.0f, 0xFF313131}, {1.5f, 0xFF000000}};
  for (const auto& c : cases) {
    point.Range = c.range;
    ASSERT_EQ(m_pDevice->SetLight(0, &point), D3D_OK);
    m_pDevice->LightEnable(0, TRUE);
    ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(LitVertex)), D3D_OK);
    EXPECT_TRUE(ColorNear(Pixel(32, 24), c.expected, 1)) << "range " << c.range;
  }
  // Turned off so the draws below see only the sun.
  m_pDevice->LightEnable(0, FALSE);
  // A light behind the viewer's back that shines along the view: with power
  // 0 the specular term is the constant Ls * Ms, added after the stages.
  D3DLIGHT9 sun = {};
  sun.Type = D3DLIGHT_DIRECTIONAL;
  // The sun has only a specular colour, and the material's power stays 0 from its zero
  // initialisation. So the diffuse is black and the blue comes only from the material specular (0,
  // 0, 1).
  sun.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  sun.Direction = {0.0f, 0.0f, 1.0f};
  m_pDevice->SetLight(1, &sun);
  m_pDevice->LightEnable(1, TRUE);
  m_pDevice->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(LitVertex)), D3D_OK);
  EXPECT_TRUE(ColorNear(Pixel(32, 24), 0xFF0000FF, 1));
  m_pDevice->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(LitVertex)), D3D_OK);
  // With specular disabled the same draw is black, since the sun gives no diffuse.
  EXPECT_TRUE(ColorNear(Pixel(32, 24), 0xFF000000, 1));
}
