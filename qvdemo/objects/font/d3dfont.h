// The text renderer: a glyph atlas (rasterised from a TrueType face or loaded
// from a QVF file) and a dynamic vertex buffer, drawing strings as one
// textured quad per character, flat on the screen, flat in 3D space, or
// animated per character by a font effect.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dxmath/d3dx9math.h"
#include "qvcommon/InterpolateLinear.h"
#include "qvdemo/objects/font/GlyphAtlas.h"

#include <vector>

struct SFontEffectFile;

// A key track of a font effect, evaluated clamped to its first and last
// key. Every track holds at least one key.
template <class T>
struct SFontTrack {
  qvcommon::CInterpolateLinear<T> m_Keys;

  void AddKey(const T& value, int iTime) { m_Keys.AddKey(value, iTime); }
  int FirstTime() const { return m_Keys.GetKey(0)->m_iTime; }
  int LastTime() const { return m_Keys.GetKey(m_Keys.GetKeyCount() - 1)->m_iTime; }
  const T& First() const { return m_Keys.GetKey(0)->m_Value; }
  const T& Last() const { return m_Keys.GetKey(m_Keys.GetKeyCount() - 1)->m_Value; }
  // The first key's value at or before its time, the last key's at or after
  // its time, else interpolated.
  T At(int iTime) {
    if (iTime <= FirstTime()) return First();
    if (iTime >= LastTime()) return Last();
    T value{};  // initialised for the optimiser, which cannot see that Interpolate writes it
    m_Keys.Interpolate(&value, iTime);
    return value;
  }
};

// A font effect: keyframed spacing, rotation and transform per character and
// a colour fade that runs through the characters one after another.
struct SFontEffect {
  SFontTrack<D3DXVECTOR2> m_Spacing;   // extra x advance per character, y per row, pixels
  SFontTrack<D3DXMATRIX> m_Transform;  // applied after the rotation
  SFontTrack<D3DXVECTOR3> m_Axis;      // rotation axis
  SFontTrack<float> m_Angle;           // rotation angle, radians
  float m_fColorDuration = 0;          // ms of one character's colour fade
  int m_iColorStagger = 0;             // ms between successive characters' fades
  int m_iColorDelay = 0;               // ms before the first character's fade
  int m_iRotationStagger = 0;
  int m_iTransformStagger = 0;
  // Bit 1: characters right to left; bit 3: rows bottom to top; bit 4: the
  // stagger clocks run on across rows.
  int m_iFlags = 0;
  float m_afStartColor[4] = {1, 1, 1, 1};  // red, green, blue, alpha, 0...1
  float m_afEndColor[4] = {1, 1, 1, 1};

  // Plain opaque white text, the effect every renderer starts with.
  static SFontEffect* CreateDefault();
  // An effect from a file's contents.
  static SFontEffect* FromFile(const SFontEffectFile& file);
};

class CText;

class CFontRenderer {
 public:
  // Flags of Draw3DText.
  enum { DRAW3D_CENTERED = 1, DRAW3D_NOCULL = 2, DRAW3D_FILTERED = 4 };
  // Bytes of the vertex buffer: 300 vertices of DrawText.
  static constexpr UINT VERTEX_BUFFER_SIZE = 8400;

  // name: a TrueType face or a QVF file name, "Arial" when null; height in
  // points (TrueType), 40 when 0; flags bit 0 bold, bit 1 italic.
  CFontRenderer(const char* name, DWORD height, DWORD flags);
  ~CFontRenderer();
  CFontRenderer(const CFontRenderer&) = delete;
  CFontRenderer& operator=(const CFontRenderer&) = delete;

  // Rasterises the atlas from the face named by the name field.
  HRESULT BuildFromTrueType();
  // Loads the atlas from the QVF file named by the name field.
  HRESULT LoadQVF();
  // Both builds release the vertex buffer; this makes it again.
  HRESULT CreateVertexBuffer();
  void ReleaseDeviceObjects();

  // Size of a text in pixels, line breaks included.
  HRESULT GetTextExtent(const char* text, SIZE* extent) const;
  // Screen-space text at pixel (x, y) in an ARGB colour; flags are unused.
  HRESULT DrawText(float x, float y, DWORD color, const char* text, DWORD flags = 0);
  // Text in the xy plane of the current transforms, a tenth of a unit per
  // pixel.
  HRESULT Draw3DText(const char* text, DWORD flags);

  // Appends the effect of a file and takes over its face, height and face
  // flags for the next rebuild. 0, or 1 with the last error printed.
  int LoadEffect(const char* fileName);
  // Prints rows with the current effect at (x, y), fractions of the back
  // buffer's size; the effect's clock starts at startTime.
  HRESULT PrintWithEffect(float x, float y, const CText& rows, int startTime);
  // A fade from one effect into another starting at a time; null for a
  // negative time. The caller owns the result until it hands it to AddFade.
  static SFontEffect* BuildFade(const SFontEffect& from, const SFontEffect& to, int time);
  void AddFade(SFontEffect* fade) { m_vFades.push_back(fade); }

  // An index e >= 0 names effects[e], -k names fades[k - 1]; null when
  // there is no such effect.
  SFontEffect* GetEffect(int index) const;
  // Makes the named effect current; 1 with last error 17 (and no current
  // effect, so nothing is drawn) when there is none.
  int SelectEffect(int index);
  SFontEffect* GetCurrentEffect() const { return m_pCurrentEffect; }
  int GetEffectCount() const { return static_cast<int>(m_vEffects.size()); }
  int GetFadeCount() const { return static_cast<int>(m_vFades.size()); }

  const char* GetName() const { return m_szName; }
  DWORD GetHeight() const { return m_dwHeight; }
  DWORD* GetFlagsAddress() { return &m_dwFlags; }
  IDirect3DTexture9* GetTexture() const { return m_pTexture; }
  DWORD GetAtlasWidth() const { return m_dwAtlasWidth; }
  DWORD GetAtlasHeight() const { return m_dwAtlasHeight; }
  // Texture rectangle of a character 32...127: left u, top v, right u, bottom v.
  const float* GetGlyph(unsigned char c) const { return m_afGlyphs[c - QV_FIRST_GLYPH]; }
  // The pixel height of one line of text.
  float LineHeight() const;

 private:
  HRESULT CreateAtlasTexture(UINT size);
  // Fills level 0 of the atlas texture with the texels; E_FAIL when it
  // cannot be locked.
  HRESULT FillAtlasTexture(const std::vector<uint16_t>& texels, UINT size);
  void SetScreenTextStates();

  char m_szName[80];
  DWORD m_dwHeight;
  DWORD m_dwFlags;
  IDirect3DTexture9* m_pTexture = nullptr;
  IDirect3DVertexBuffer9* m_pVB = nullptr;
  DWORD m_dwAtlasWidth = 0, m_dwAtlasHeight = 0;
  float m_fTextScale = 1.0f;
  float m_afGlyphs[QV_GLYPH_COUNT][4] = {};
  // Each glyph's width and height in pixels of the design size: what text is
  // laid out by, the same whatever the scale its atlas was rasterised at.
  float m_afGlyphSize[QV_GLYPH_COUNT][2] = {};
  void KeepGlyphSizes(const float (*afGlyphs)[4], uint32_t uAtlasSize);
  std::vector<SFontEffect*> m_vEffects;
  std::vector<SFontEffect*> m_vFades;
  SFontEffect* m_pCurrentEffect = nullptr;
};
