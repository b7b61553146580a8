// The text renderer: atlas builds, the three ways of drawing text, font
// effects and their fades.
#include "qvdemo/objects/font/d3dfont.h"

#include "qvcommon/MemBlock.h"
#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/font/FontEffectFile.h"
#include "qvdemo/objects/font/QVFFile.h"
#include "qvdemo/objects/font/Text.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/texturemanager.h"
#include "qvfw/effects/common/DemoTime.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

using namespace qvcommon;
using namespace qvcore;

namespace {

// Fixed error position (see _QVSetErrorPos).
constexpr int kPosNoEffectRecord = 1501;  // no memory for a loaded font effect

// Screen-space vertices with a diffuse colour and one texture coordinate pair, laid out as
// SScreenVertex.
const DWORD kScreenFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// World-space vertices with a normal and one texture coordinate pair, laid out as SSpaceVertex.
const DWORD kSpaceFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

struct SScreenVertex {
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};
// The stride handed to QVSetVertexBuffer is sizeof, so the layout must be exactly four floats, a
// DWORD and two floats.
static_assert(sizeof(SScreenVertex) == 28);

struct SSpaceVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
// Eight floats: position, normal and texture coordinates.
static_assert(sizeof(SSpaceVertex) == 32);

// Fills the shared vertex buffer with quads (two triangles each) and draws
// whenever it holds as many as fit, at most 100 triangles.
template <class V>
class CQuadBatch {
 public:
  // The batch borrows the vertex buffer and never releases it.
  explicit CQuadBatch(IDirect3DVertexBuffer9* pVB) : m_pVB(pVB) {}
  // The destructor draws whatever is still queued. The drawing methods rely on this, closing the
  // batch's scope before they restore states.
  ~CQuadBatch() { Flush(); }

  void Add(const V* pQuad) {
    // The buffer is locked on the first quad. If the lock fails the quad is dropped, and the next
    // Add tries the lock again.
    if (!m_pVertices && !Lock()) return;
    std::memcpy(m_pVertices + 6 * m_uQuads, pQuad, 6 * sizeof(V));
    // A full buffer is drawn at once; the next Add locks it again with DISCARD and starts at
    // vertex 0.
    if (++m_uQuads == kMaxQuads) Flush();
  }
  void Flush() {
    if (!m_pVertices) return;
    // The buffer must be unlocked before the draw that reads it.
    m_pVB->Unlock();
    m_pVertices = nullptr;
    // Every draw starts at vertex 0, which holds because each lock discards and refills from the
    // start.
    if (m_uQuads) QVDrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * m_uQuads);
    m_uQuads = 0;
  }

 private:
  // At most 50 quads (100 triangles), and fewer if six vertices of V each would not fit in the
  // buffer.
  static constexpr UINT kMaxQuads = std::min<UINT>(50, CFontRenderer::VERTEX_BUFFER_SIZE / (6 * sizeof(V)));

  bool Lock() {
    void* p = nullptr;
    // Offset and size 0 lock the whole buffer, and DISCARD drops its old contents.
    if (!m_pVB || FAILED(m_pVB->Lock(0, 0, &p, D3DLOCK_DISCARD)) || !p) return false;
    m_pVertices = static_cast<V*>(p);
    return true;
  }

  IDirect3DVertexBuffer9* m_pVB;
  V* m_pVertices = nullptr;
  UINT m_uQuads = 0;
};

bool Printable(unsigned char c) { return c >= 32 && c <= 126; }

// A colour channel 0...1 as a byte; what is not above 0 (NaN included) is 0.
DWORD Channel(float f) {
  // A comparison with NaN is false, so NaN falls into the zero case too.
  if (!(f > 0)) return 0;
  if (f >= 1) return 255;
  // Rounds to nearest: 0.5 gives 0.5 * 255 + 0.5 = 128.
  return static_cast<DWORD>(f * 255 + 0.5f);
}

DWORD PackColor(const float* pf) {
  // Packed as ARGB: pf[3] is alpha in the top byte, then red, green and blue.
  return (Channel(pf[3]) << 24) | (Channel(pf[0]) << 16) | (Channel(pf[1]) << 8) | Channel(pf[2]);
}

void ScreenQuad(SScreenVertex* pQuad, float x, float y, float w, float h, DWORD color, const float* g) {
  // Two triangles sharing the diagonal from top-left to bottom-right: bottom-left, top-left and
  // bottom-right, then top-right, bottom-right and top-left. The corners take u from g[0] or g[2]
  // and v from g[1] or g[3].
  const SScreenVertex quad[6] = {
      {x, y + h, 0.9f, 1, color, g[0], g[3]},     {x, y, 0.9f, 1, color, g[0], g[1]},
      {x + w, y + h, 0.9f, 1, color, g[2], g[3]}, {x + w, y, 0.9f, 1, color, g[2], g[1]},
      {x + w, y + h, 0.9f, 1, color, g[2], g[3]}, {x, y, 0.9f, 1, color, g[0], g[1]},
  };
  std::copy(quad, quad + 6, pQuad);
}

void ResetTextureStage() {
  if (qvengine::g_pTextureManager) qvengine::g_pTextureManager->ResetStage(0);
}

void SetModulateStage() {
  // Colour and alpha are both texture times vertex colour, so a white glyph takes the vertex
  // colour and its alpha scales the vertex alpha.
  QVSetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  QVSetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  QVSetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  QVSetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  QVSetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  QVSetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

void SetLinearFilter() {
  QVSetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  QVSetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
}

template <class T>
void Release(T*& p) {
  // The pointer is cleared, so a second Release on it does nothing.
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

// --- Effects ----------------------------------------------------------------

SFontEffect* SFontEffect::CreateDefault() {
  // On allocation failure this returns nullptr rather than throwing.
  SFontEffect* pEffect = new (std::nothrow) SFontEffect();
  if (!pEffect) return nullptr;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // Each track receives the same key twice, both at time 0: no spacing, rotation 0 about z,
  // identity transform.
  for (int i = 0; i < 2; ++i) {
    pEffect->m_Spacing.AddKey(D3DXVECTOR2(0, 0), 0);
    pEffect->m_Axis.AddKey(D3DXVECTOR3(0, 0, 1), 0);
    pEffect->m_Angle.AddKey(0.0f, 0);
    pEffect->m_Transform.AddKey(identity, 0);
  }
  // Sets flag bits 1, 4 and 16. PrintWithEffect reads bit 16, which carries the clocks across
  // rows. Bits 2 and 8 are clear, so text runs left to right and top down.
  pEffect->m_iFlags = 21;
  return pEffect;
}

SFontEffect* SFontEffect::FromFile(const SFontEffectFile& file) {
  SFontEffect* pEffect = new (std::nothrow) SFontEffect();
  if (!pEffect) return nullptr;
  pEffect->m_fColorDuration = file.m_fColorDuration;
  pEffect->m_iColorStagger = file.m_iColorStagger;
  pEffect->m_iColorDelay = file.m_iColorDelay;
  pEffect->m_iRotationStagger = file.m_iRotationStagger;
  pEffect->m_iTransformStagger = file.m_iTransformStagger;
  pEffect->m_iFlags = file.m_iFlags;
  for (int i = 0; i < 4; ++i) {
    // Byte colours 0 to 255 become 0 to 1 by multiplying with 1/255.
    pEffect->m_afStartColor[i] = file.m_abStartColor[i] * 0.003921569f;
    pEffect->m_afEndColor[i] = file.m_abEndColor[i] * 0.003921569f;
  }
  const SEffectTrack* pTracks = file.m_tracks;
  for (size_t k = 0; k < pTracks[SFontEffectFile::SPACING].m_times.size(); ++k) {
    // Values are stored flat: two floats per spacing key, so key k starts at 2k.
    const float* v = &pTracks[SFontEffectFile::SPACING].m_values[2 * k];
    pEffect->m_Spacing.AddKey(D3DXVECTOR2(v[0], v[1]), pTracks[SFontEffectFile::SPACING].m_times[k]);
  }
  for (size_t k = 0; k < pTracks[SFontEffectFile::AXIS].m_times.size(); ++k) {
    // Three floats per axis key.
    const float* v = &pTracks[SFontEffectFile::AXIS].m_values[3 * k];
    pEffect->m_Axis.AddKey(D3DXVECTOR3(v[0], v[1], v[2]), pTracks[SFontEffectFile::AXIS].m_times[k]);
  }
  for (size_t k = 0; k < pTracks[SFontEffectFile::ANGLE].m_times.size(); ++k)
    pEffect->m_Angle.AddKey(pTracks[SFontEffectFile::ANGLE].m_values[k], pTracks[SFontEffectFile::ANGLE].m_times[k]);
  for (size_t k = 0; k < pTracks[SFontEffectFile::TRANSFORM].m_times.size(); ++k) {
    D3DXMATRIX m;
    // Sixteen floats per key, copied as one matrix.
    std::memcpy(&m, &pTracks[SFontEffectFile::TRANSFORM].m_values[16 * k], sizeof(m));
    pEffect->m_Transform.AddKey(m, pTracks[SFontEffectFile::TRANSFORM].m_times[k]);
  }
  return pEffect;
}

// --- Construction and atlas builds -------------------------------------------

CFontRenderer::CFontRenderer(const char* name, DWORD height, DWORD flags)
    : m_dwHeight(height ? height : 40), m_dwFlags(flags) {
  std::snprintf(m_szName, sizeof(m_szName), "%s", name ? name : "Arial");
  // The default effect becomes effect 0 when it can be allocated. Otherwise the list starts empty.
  if (SFontEffect* pDefault = SFontEffect::CreateDefault()) m_vEffects.push_back(pDefault);
}

CFontRenderer::~CFontRenderer() {
  // The renderer owns every effect and fade by raw pointer and deletes them here, after the device
  // objects.
  ReleaseDeviceObjects();
  for (SFontEffect* p : m_vEffects) delete p;
  for (SFontEffect* p : m_vFades) delete p;
}

HRESULT CFontRenderer::CreateAtlasTexture(UINT size) {
  // The old texture goes first, so a failed creation leaves m_pTexture null.
  Release(m_pTexture);
  // One level, managed pool, in the A4R4G4B4 format of SGlyphAtlas texels.
  m_pTexture = QVCreateTexture(size, size, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED);
  if (!m_pTexture) {
    QVErrorLog("Creating the font texture of %u x %u failed...", size, size);
    return E_FAIL;
  }
  // The atlas size is recorded only when the texture exists.
  m_dwAtlasWidth = m_dwAtlasHeight = size;
  return S_OK;
}

HRESULT CFontRenderer::FillAtlasTexture(const std::vector<uint16_t>& texels, UINT size) {
  D3DLOCKED_RECT locked;
  // Needs a texture from CreateAtlasTexture and size x size texels.
  if (FAILED(m_pTexture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) {
    QVErrorLog("Locking Rect of font texture failed...");
    return E_FAIL;
  }
  // The copy goes row by row because Pitch may exceed the 2 x size bytes of a row: a 256 atlas
  // copies 512 bytes per row.
  for (UINT row = 0; row < size; ++row)
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(row) * locked.Pitch, &texels[size_t(row) * size],
                2 * size_t(size));
  m_pTexture->UnlockRect(0);
  return S_OK;
}

namespace {
// A device that renders at a scale gets glyphs rasterised at that scale, so
// that their texels meet its pixels one to one: text as sharp as the output.
float DeviceTextScale() {
  float fScale = 1.0f;
  UINT uSamples = 1;
  if (qvcore::Device()) qvcore::Device()->QVGetRenderScale(&fScale, &uSamples);
  // Example: a scale of 1.5 with 2 samples rasterises at 3. Without a device the result is 1.
  return fScale * static_cast<float>(uSamples);
}
}  // namespace

HRESULT CFontRenderer::BuildFromTrueType() {
  m_fTextScale = DeviceTextScale();
  // Releases the vertex buffer, so CreateVertexBuffer must run again before any drawing; the draw
  // methods return E_FAIL without it.
  Release(m_pVB);
  SGlyphAtlas atlas;
  HRESULT hr = QVRasteriseGlyphAtlas(m_szName, m_dwHeight, m_dwFlags, m_fTextScale, atlas);
  // Glyphs too large for the largest atlas: the design size still fits.
  if (hr != S_OK && m_fTextScale != 1.0f) {
    m_fTextScale = 1.0f;
    hr = QVRasteriseGlyphAtlas(m_szName, m_dwHeight, m_dwFlags, m_fTextScale, atlas);
  }
  if (hr != S_OK) return E_FAIL;
  if (m_fTextScale == 1.0f) {
    KeepGlyphSizes(atlas.m_afGlyphs, atlas.m_uSize);
  } else {
    // The layout of the design size, so that lines break and characters
    // stand where they stand at that size.
    SGlyphAtlas design;
    // The face is rasterised again at scale 1 for sizes only. The texture keeps the scaled atlas,
    // so at scale 2 each quad of design size samples twice as many texels across.
    if (QVRasteriseGlyphAtlas(m_szName, m_dwHeight, m_dwFlags, 1.0f, design) != S_OK) return E_FAIL;
    KeepGlyphSizes(design.m_afGlyphs, design.m_uSize);
  }
  if (CreateAtlasTexture(atlas.m_uSize) != S_OK) return E_FAIL;
  // Texture rectangles are fractions, so they hold for the scaled atlas whatever its size.
  std::memcpy(m_afGlyphs, atlas.m_afGlyphs, sizeof(m_afGlyphs));
  return FillAtlasTexture(atlas.m_texels, atlas.m_uSize);
}

void CFontRenderer::KeepGlyphSizes(const float (*afGlyphs)[4], uint32_t uAtlasSize) {
  const float fSize = static_cast<float>(uAtlasSize);
  for (int i = 0; i < QV_GLYPH_COUNT; ++i) {
    // Pixel size is the rectangle's span times the atlas size: 0.390625 to 0.4140625 in a 256
    // atlas gives 6 pixels.
    m_afGlyphSize[i][0] = (afGlyphs[i][2] - afGlyphs[i][0]) * fSize;
    m_afGlyphSize[i][1] = (afGlyphs[i][3] - afGlyphs[i][1]) * fSize;
  }
}

HRESULT CFontRenderer::LoadQVF() {
  CMemBlock* pBlock = QVLoadFile(m_szName, true);
  if (!pBlock) {
    QVPrintLastError();
    QVResetLastError();
    return E_FAIL;
  }
  SGlyphAtlas atlas;
  std::string strWhy;
  // A negative block size is read as 0, which QVFRead rejects as shorter than its header.
  bool bRead = QVFRead(pBlock->GetPtr(), static_cast<size_t>(std::max(pBlock->GetSize(), 0)), atlas, &strWhy);
  // The block is closed whether or not the read succeeded.
  pBlock->Close();
  if (!bRead) {
    QVSetLastError(QV_ERR_CORRUPT_DATA);
    QVSetAdditionalErrorInformation("File: '%s' Line: '%d' Font file '%s' is damaged: %s.", "d3dfont", __LINE__,
                                    m_szName, strWhy.c_str());
    QVPrintLastError();
    QVResetLastError();
    return E_FAIL;
  }
  // The file's glyph height replaces the one the renderer was made with.
  m_dwHeight = atlas.m_uHeight;
  QVDemoLog("FONT: Height of font is %d pixels.", static_cast<int>(m_dwHeight));
  std::memcpy(m_afGlyphs, atlas.m_afGlyphs, sizeof(m_afGlyphs));
  KeepGlyphSizes(atlas.m_afGlyphs, atlas.m_uSize);
  // QVF atlases are drawn at scale 1, their texels meeting design pixels.
  m_fTextScale = 1.0f;
  Release(m_pVB);
  if (CreateAtlasTexture(atlas.m_uSize) != S_OK) return E_FAIL;
  return FillAtlasTexture(atlas.m_texels, atlas.m_uSize);
}

HRESULT CFontRenderer::CreateVertexBuffer() {
  Release(m_pVB);
  // Dynamic and write-only, to match the DISCARD locks of CQuadBatch.
  m_pVB = QVCreateVertexBuffer(VERTEX_BUFFER_SIZE, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT);
  return m_pVB ? S_OK : E_FAIL;
}

void CFontRenderer::ReleaseDeviceObjects() {
  Release(m_pVB);
  Release(m_pTexture);
}

// --- Drawing ----------------------------------------------------------------

float CFontRenderer::LineHeight() const { return m_afGlyphSize[0][1]; }

// The width is that of the widest line and the height is the number of lines times the line
// height. "ab\nc" gives two lines. Empty text still counts one line, and the floats are truncated.
HRESULT CFontRenderer::GetTextExtent(const char* text, SIZE* extent) const {
  if (!text || !extent) return E_FAIL;
  float fLine = LineHeight();
  float fHeight = fLine, fWidth = 0, fMaxWidth = 0;
  for (const char* p = text; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      fWidth = 0;
      fHeight += fLine;
    } else if (c >= 32 && c <= 127) {
      fWidth += m_afGlyphSize[c - QV_FIRST_GLYPH][0];
      fMaxWidth = std::max(fMaxWidth, fWidth);
    }
  }
  extent->cx = static_cast<LONG>(fMaxWidth);
  extent->cy = static_cast<LONG>(fHeight);
  return S_OK;
}

void CFontRenderer::SetScreenTextStates() {
  // States for pre-transformed text: no depth test, source-alpha blending, texture times vertex
  // colour, and linear filtering.
  QVSetFVF(kScreenFVF);
  QVSetVertexBuffer(0, m_pVB, sizeof(SScreenVertex));
  QVSetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  SetModulateStage();
  SetLinearFilter();
  QVSetTexture(0, m_pTexture);
}

// The last parameter is not used.
HRESULT CFontRenderer::DrawText(float x, float y, DWORD color, const char* text, DWORD) {
  if (!text || !m_pVB) return E_FAIL;
  SetScreenTextStates();
  {
    // The inner scope ends the batch, drawing its last quads, before depth testing is turned back
    // on.
    CQuadBatch<SScreenVertex> batch(m_pVB);
    float fLine = LineHeight(), sx = x;
    for (const char* p = text; *p; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (c == '\n') {
        // A newline moves down one line and back to the starting x.
        y += fLine;
        x = sx;
        continue;
      }
      // Other non-printable characters neither draw nor advance.
      if (!Printable(c)) continue;
      const float* g = GetGlyph(c);
      float w = m_afGlyphSize[c - QV_FIRST_GLYPH][0];
      float h = m_afGlyphSize[c - QV_FIRST_GLYPH][1];
      // A space advances by its width but adds no quad.
      if (c != ' ') {
        SScreenVertex quad[6];
        // The half-pixel shift lines texel centres up with pixel centres under Direct3D 9
        // rasterisation.
        ScreenQuad(quad, x - 0.5f, y - 0.5f, w, h, color, g);
        batch.Add(quad);
      }
      x += w;
    }
  }
  // Depth testing is left on afterwards, whatever it was before the call.
  QVSetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  ResetTextureStage();
  return S_OK;
}

// World units are glyph pixels divided by 10, so a 20-pixel glyph is 2 units. y grows upward, so
// each newline lowers y.
HRESULT CFontRenderer::Draw3DText(const char* text, DWORD flags) {
  if (!text || !m_pVB) return E_FAIL;
  QVSetFVF(kSpaceFVF);
  QVSetVertexBuffer(0, m_pVB, sizeof(SSpaceVertex));
  QVSetTexture(0, m_pTexture);
  SetModulateStage();
  if (flags & DRAW3D_FILTERED) SetLinearFilter();
  if (flags & DRAW3D_NOCULL) QVSetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  float sx = 0, y = 0;
  // Centres the block on the origin: an extent of 200 x 40 pixels starts at x = -10 and y = -2.
  if (flags & DRAW3D_CENTERED) {
    SIZE extent;
    GetTextExtent(text, &extent);
    sx = -(extent.cx / 10.0f) / 2;
    y = -(extent.cy / 10.0f) / 2;
  }
  {
    CQuadBatch<SSpaceVertex> batch(m_pVB);
    float x = sx, fLine = LineHeight() / 10;
    for (const char* p = text; *p; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (c == '\n') {
        x = sx;
        y -= fLine;
        continue;
      }
      if (!Printable(c)) continue;
      const float* g = GetGlyph(c);
      float w = m_afGlyphSize[c - QV_FIRST_GLYPH][0] / 10;
      float h = m_afGlyphSize[c - QV_FIRST_GLYPH][1] / 10;
      if (c != ' ') {
        // Each quad lies in the z = 0 plane facing -z. Because y grows upward, the lower edge at y
        // takes the bottom v, g[3].
        const SSpaceVertex quad[6] = {
            {x, y, 0, 0, 0, -1, g[0], g[3]},     {x, y + h, 0, 0, 0, -1, g[0], g[1]},
            {x + w, y, 0, 0, 0, -1, g[2], g[3]}, {x + w, y + h, 0, 0, 0, -1, g[2], g[1]},
            {x + w, y, 0, 0, 0, -1, g[2], g[3]}, {x, y + h, 0, 0, 0, -1, g[0], g[1]},
        };
        batch.Add(quad);
      }
      x += w;
    }
  }
  ResetTextureStage();
  return S_OK;
}

// --- Effects: loading, selecting, fading, printing ----------------------------

int CFontRenderer::LoadEffect(const char* fileName) {
  // Returns 0 on success and 1 on failure, with errors printed and reset except for the allocation
  // failure below.
  CMemBlock* pBlock = QVLoadFile(fileName, true);
  if (!pBlock) {
    QVPrintLastError();
    QVResetLastError();
    return 1;
  }
  SFontEffectFile file;
  const char* pszWhy = "";
  bool bRead = FontEffectRead(pBlock->GetPtr(), static_cast<size_t>(std::max(pBlock->GetSize(), 0)), file, &pszWhy);
  pBlock->Close();
  if (!bRead) {
    QVSetLastError(QV_ERR_CORRUPT_DATA);
    QVSetAdditionalErrorInformation("Font effect '%s' is damaged: %s.", fileName, pszWhy);
    QVPrintLastError();
    QVResetLastError();
    return 1;
  }
  SFontEffect* pEffect = SFontEffect::FromFile(file);
  if (!pEffect) {
    QVSetLastError(QV_ERR_OUT_OF_MEMORY);
    _QVSetErrorPos("d3dfont", kPosNoEffectRecord);
    return 1;
  }
  // The file's face, height and flags replace the renderer's own. The atlas is not rebuilt here,
  // so they apply at the next build.
  m_vEffects.push_back(pEffect);
  std::snprintf(m_szName, sizeof(m_szName), "%s", file.m_strFace.c_str());
  m_dwHeight = file.m_wHeight;
  m_dwFlags = file.m_dwFaceFlags;
  return 0;
}

SFontEffect* CFontRenderer::GetEffect(int index) const {
  // Indexes 0 and up name effects, and -k names fades[k - 1]: -1 is m_vFades[0] and -2 is
  // m_vFades[1].
  if (index >= 0) return index < GetEffectCount() ? m_vEffects[index] : nullptr;
  // -k names fades[k - 1]; INT_MIN has no positive counterpart.
  long long k = -static_cast<long long>(index);
  return k <= GetFadeCount() ? m_vFades[k - 1] : nullptr;
}

int CFontRenderer::SelectEffect(int index) {
  // A bad index leaves no current effect, and PrintWithEffect then fails.
  m_pCurrentEffect = GetEffect(index);
  if (m_pCurrentEffect) return 0;
  QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
  QVSetAdditionalErrorInformation("FONT: There is no effect %d (%d effects, %d fades).", index, GetEffectCount(),
                                  GetFadeCount());
  return 1;
}

SFontEffect* CFontRenderer::BuildFade(const SFontEffect& from, const SFontEffect& to, int time) {
  // A negative time gives no fade.
  if (time < 0) return nullptr;
  SFontEffect* pFade = new (std::nothrow) SFontEffect();
  if (!pFade) return nullptr;
  // Each track blends over two keys: it starts from the last key of from at to's first time and
  // ends at to's last key and time.
  pFade->m_Spacing.AddKey(from.m_Spacing.Last(), to.m_Spacing.FirstTime());
  pFade->m_Spacing.AddKey(to.m_Spacing.Last(), to.m_Spacing.LastTime());
  pFade->m_Axis.AddKey(from.m_Axis.Last(), to.m_Axis.FirstTime());
  pFade->m_Axis.AddKey(to.m_Axis.Last(), to.m_Axis.LastTime());
  pFade->m_Angle.AddKey(from.m_Angle.Last(), to.m_Angle.FirstTime());
  pFade->m_Angle.AddKey(to.m_Angle.Last(), to.m_Angle.LastTime());
  pFade->m_Transform.AddKey(from.m_Transform.Last(), to.m_Transform.FirstTime());
  pFade->m_Transform.AddKey(to.m_Transform.Last(), to.m_Transform.LastTime());
  // The colour fades from from's end colour to to's end colour, while timing and flags come from
  // to.
  std::copy(from.m_afEndColor, from.m_afEndColor + 4, pFade->m_afStartColor);
  std::copy(to.m_afEndColor, to.m_afEndColor + 4, pFade->m_afEndColor);
  pFade->m_fColorDuration = to.m_fColorDuration;
  pFade->m_iColorStagger = to.m_iColorStagger;
  pFade->m_iColorDelay = to.m_iColorDelay;
  pFade->m_iRotationStagger = to.m_iRotationStagger;
  pFade->m_iTransformStagger = to.m_iTransformStagger;
  pFade->m_iFlags = to.m_iFlags;
  return pFade;
}

namespace {

// The staggered clocks of one print: each character's colour, rotation and
// transform run a stagger later than the previous character's. Staggers and
// delays may be any 32-bit value and the clocks move on by one stagger a
// character, so they are counted in 64 bits.
struct SEffectClocks {
  int64_t m_llColor, m_llRotation, m_llTransform;
};

// A clock as a track's time: beyond the 32-bit range a track has no keys, so
// its first or last key holds there anyway.
int TrackTime(int64_t llClock) { return static_cast<int>(std::clamp<int64_t>(llClock, INT32_MIN, INT32_MAX)); }

void CharacterColor(const SFontEffect& e, SEffectClocks& clocks, float* pColor) {
  // Each call takes one stagger off the clock while it stays past delay plus stagger, and p is the
  // time since the delay. Example: c = 100, stagger 10, delay 0 and duration 200 give p = 100
  // (half way) for the first character and 90 for the second. Once the clock drops to delay +
  // stagger, the remaining characters keep the start colour.
  if (clocks.m_llColor - e.m_iColorDelay > e.m_iColorStagger) {
    clocks.m_llColor -= e.m_iColorStagger;
    const int64_t p = clocks.m_llColor - e.m_iColorDelay;
    // With a duration of 0, no non-negative p passes, so the end colour is used without dividing.
    if (static_cast<float>(p) < e.m_fColorDuration) {
      for (int i = 0; i < 4; ++i)
        pColor[i] = e.m_afStartColor[i] +
                    (e.m_afEndColor[i] - e.m_afStartColor[i]) * static_cast<float>(p) / e.m_fColorDuration;
      return;
    }
    std::copy(e.m_afEndColor, e.m_afEndColor + 4, pColor);
    return;
  }
  std::copy(e.m_afStartColor, e.m_afStartColor + 4, pColor);
}

// The rotation and then the transform of one character.
D3DXMATRIX CharacterMatrix(SFontEffect& e, SEffectClocks& clocks) {
  // Until the rotation clock passes the first axis time plus a stagger, the character keeps the
  // first axis and angle.
  D3DXVECTOR3 axis = e.m_Axis.First();
  float fAngle = e.m_Angle.First();
  if (clocks.m_llRotation - e.m_Axis.FirstTime() > e.m_iRotationStagger) {
    clocks.m_llRotation -= e.m_iRotationStagger;
    // At or after the axis track's last time, both axis and angle hold their last keys.
    bool bPast = clocks.m_llRotation >= e.m_Axis.LastTime();
    axis = bPast ? e.m_Axis.Last() : e.m_Axis.At(TrackTime(clocks.m_llRotation));
    fAngle = bPast ? e.m_Angle.Last() : e.m_Angle.At(TrackTime(clocks.m_llRotation));
  }
  D3DXMATRIX transform = e.m_Transform.First();
  if (clocks.m_llTransform - e.m_Transform.FirstTime() > e.m_iTransformStagger) {
    clocks.m_llTransform -= e.m_iTransformStagger;
    transform = e.m_Transform.At(TrackTime(clocks.m_llTransform));
  }
  D3DXQUATERNION q;
  D3DXMATRIX rotation, result;
  D3DXQuaternionRotationAxis(&q, &axis, fAngle);
  D3DXMatrixRotationQuaternion(&rotation, &q);
  // With D3DX row vectors the character is rotated first and then transformed.
  D3DXMatrixMultiply(&result, &rotation, &transform);
  return result;
}

// A point times the matrix, fourth row included, without the division by w.
void TransformCorner(float x, float y, const D3DXMATRIX& m, float& outX, float& outY) {
  // Corners lie at z = 0, so only rows 1, 2 and 4 contribute.
  outX = x * m._11 + y * m._21 + m._41;
  outY = x * m._12 + y * m._22 + m._42;
}

}  // namespace

// x and y are scaled by Width() and Height(). Needs a current effect and a vertex buffer, and
// returns E_FAIL without either.
HRESULT CFontRenderer::PrintWithEffect(float x, float y, const CText& rows, int startTime) {
  SFontEffect* pEffect = m_pCurrentEffect;
  if (!pEffect || !m_pVB) return E_FAIL;
  SFontEffect& e = *pEffect;
  // Milliseconds of demo time since the print started, which drive every track.
  int c = g_iDemoTime - startTime;
  // Rows are spaced by m_dwHeight, not by LineHeight.
  int fh = static_cast<int>(m_dwHeight);

  // The states of DrawText, so that the text looks the same whatever drew
  // before it.
  SetScreenTextStates();
  // sx is extra space between characters, truncated to whole pixels, and sy is extra space between
  // rows. The last spacing key, lx and ly, sizes the reversed layouts.
  D3DXVECTOR2 spacing = e.m_Spacing.At(c);
  int sx = static_cast<int>(spacing.x);
  float sy = spacing.y, lx = e.m_Spacing.Last().x, ly = e.m_Spacing.Last().y;
  // Flag 2 runs characters right to left, and flag 8 stacks rows from the bottom up.
  int dx = (e.m_iFlags & 2) ? -1 : 1;
  bool bBottomUp = (e.m_iFlags & 8) != 0;
  int dy = bBottomUp ? -1 : 1;
  const int64_t llC = c;
  // Each clock starts one stagger ahead, so the first character's subtraction brings it back to c.
  SEffectClocks clocks = {llC + e.m_iColorStagger, llC + e.m_iRotationStagger, llC + e.m_iTransformStagger};

  int iRows = rows.RowCount();
  int Hp = static_cast<int>(Height() * y);
  // Y sits one step before the first row, which each row then adds. Top-down with fh 20, sy 0 and
  // Hp 100, rows land at 100, 120 and so on. Bottom-up with 2 rows and ly 0, Y starts at 160, and
  // the last row lands at 140 and the first at 120.
  int Y = bBottomUp ? static_cast<int>(sy + fh + (ly + fh) * iRows - ly + Hp) : Hp - static_cast<int>(sy + fh);
  CQuadBatch<SScreenVertex> batch(m_pVB);
  for (int r = 0; r < iRows; ++r) {
    const char* pszRow = rows.GetRow(bBottomUp ? iRows - 1 - r : r);
    // Without flag 16 each row restarts its clocks at c, so every row staggers alike. With it, the
    // clocks go on from the previous row's last character.
    if (!(e.m_iFlags & 16)) clocks = {llC, llC, llC};
    int iLength = static_cast<int>(strnlen(pszRow, CText::ROW_SIZE));
    int X = static_cast<int>(Width() * x);
    if (dx < 0) {
      SIZE extent;
      GetTextExtent(pszRow, &extent);
      // Right to left starts at the row's right end: its extent plus (length - 1) spacings of lx.
      X = static_cast<int>(static_cast<int>(extent.cx + X) + (iLength - 1) * lx);
    }
    Y += static_cast<int>((sy + fh) * dy);
    int iPreviousWidth = -1;
    for (int k = 0; k < iLength; ++k) {
      unsigned char ch = static_cast<unsigned char>(pszRow[dx > 0 ? k : iLength - 1 - k]);
      if (!Printable(ch)) continue;
      const float* g = GetGlyph(ch);
      // The glyph width in whole pixels.
      int gw = static_cast<uint16_t>(static_cast<int>(m_afGlyphSize[ch - QV_FIRST_GLYPH][0]));
      // X moves by the previous glyph's width plus sx before the next character is placed, so the
      // first character sits at the start. Widths 10 and 12 with sx 2 place characters at X, X +
      // 12 and X + 26.
      if (iPreviousWidth >= 0) X += (sx + iPreviousWidth) * dx;
      iPreviousWidth = gw;

      float afColor[4];
      // The clocks advance for spaces too, so spaces take part in the stagger though nothing is
      // drawn.
      CharacterColor(e, clocks, afColor);
      D3DXMATRIX m = CharacterMatrix(e, clocks);
      if (ch == ' ') continue;
      // The centre is half a glyph from X in the direction of travel, in integer division.
      float fCentreX = static_cast<float>(X + gw * dx / 2), fCentreY = static_cast<float>(Y + fh * dy / 2);
      float hw = static_cast<float>(gw / 2), hh = static_cast<float>(fh / 2);
      float ax[4], ay[4];  // bottom-left, top-left, bottom-right, top-right
      // The corners are built around the origin, rotated and transformed, then moved to the
      // centre.
      TransformCorner(-hw, hh, m, ax[0], ay[0]);
      TransformCorner(-hw, -hh, m, ax[1], ay[1]);
      TransformCorner(hw, hh, m, ax[2], ay[2]);
      TransformCorner(hw, -hh, m, ax[3], ay[3]);
      DWORD color = PackColor(afColor);
      const float au[4] = {g[0], g[0], g[2], g[2]}, av[4] = {g[3], g[1], g[3], g[1]};
      // Two triangles over the corners: 0, 1, 2 and 3, 2, 1.
      const int order[6] = {0, 1, 2, 3, 2, 1};
      SScreenVertex quad[6];
      for (int i = 0; i < 6; ++i) {
        int j = order[i];
        quad[i] = {fCentreX + ax[j], fCentreY + ay[j], 0.9f, 1.0f, color, au[j], av[j]};
      }
      batch.Add(quad);
    }
  }
  // Drawn explicitly here, because the batch would otherwise flush only after the states below are
  // restored.
  batch.Flush();
  QVSetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  ResetTextureStage();
  return S_OK;
}
