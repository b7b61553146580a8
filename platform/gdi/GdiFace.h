// A face of the glyph stand-in: a GDI face name matched through fontconfig to
// an installed scalable face, opened with FreeType at one em height.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qvgdi {

// Where a face name led: the font file and face index, and the style the
// file lacks and must be synthesised (GDI emboldens and slants faces that
// have no bold or italic cut).
struct SFaceMatch {
  std::string m_strFile;
  int m_iIndex = 0;
  bool m_bEmbolden = false;
  bool m_bOblique = false;
};

// Splits a GDI face name into the family and the weight and slant its
// trailing style words ask for ("arial bold italic": "arial", bold, italic).
// Words are only read as style when the whole name is no installed family.
// Weight is a GDI weight (FW_*), 0 when no word names one.
struct SFaceName {
  std::string m_strFamily;
  int m_iWeight = 0;
  bool m_bItalic = false;
};
SFaceName ParseFaceName(const char* pszName);

// Finds the installed face fontconfig holds closest to the name at the weight
// and slant. False when fontconfig knows no scalable face at all.
bool MatchFace(const char* pszName, int iWeight, bool bItalic, SFaceMatch& match);

// A rendered glyph: coverage 0...255, rows top first, and its placement from
// the pen position on the baseline (left bearing, rise above the baseline).
struct SGlyphImage {
  int m_iWidth = 0, m_iRows = 0, m_iPitch = 0;
  int m_iLeft = 0, m_iTop = 0;
  const uint8_t* m_pCoverage = nullptr;
};

// One opened face at one em height in pixels.
class CGdiFace {
 public:
  ~CGdiFace();
  // Opens the face at a GDI height: negative is the em height in pixels,
  // positive the cell height (ascent plus descent), 0 a default of 16 pixels
  // of em. Null when FreeType cannot open it.
  static std::unique_ptr<CGdiFace> Open(const SFaceMatch& match, int iHeight);

  int Ascent() const { return m_iAscent; }
  int Descent() const { return m_iDescent; }
  int EmPixels() const { return m_iEm; }
  // The hinted advance of a character in whole pixels.
  int Advance(unsigned char ch);
  // Renders a character anti-aliased; the image stays valid until the next
  // call. False when the face has no way to draw it.
  bool Render(unsigned char ch, SGlyphImage& image);

 private:
  CGdiFace() = default;
  bool LoadGlyph(unsigned char ch);

  void* m_pFace = nullptr;  // FT_Face
  SFaceMatch m_match;
  int m_iEm = 0;
  int m_iAscent = 0, m_iDescent = 0;
  int m_aiAdvance[256];
  bool m_abAdvanceKnown[256] = {};
};

}  // namespace qvgdi
