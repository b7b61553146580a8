// Face matching over fontconfig and glyph rendering over FreeType for the GDI
// stand-in.
#include "platform/gdi/GdiFace.h"

#include "platform/gdi/FontLibraries.h"

#include <strings.h>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>
#include <vector>

namespace qvgdi {
namespace {

// g_mutex guards g_ftLibrary and the FreeType calls that create or free faces on it, since all
// faces share this one library.
std::mutex g_mutex;
FT_Library g_ftLibrary = nullptr;

// A failed init leaves the library null, so the next call tries again.
FT_Library Library() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_ftLibrary && (!FreeType() || FreeType()->FT_Init_FreeType(&g_ftLibrary) != 0)) g_ftLibrary = nullptr;
  return g_ftLibrary;
}

struct SStyleWord {
  const char* m_pszWord;
  int m_iWeight;  // 0: says nothing of the weight
  bool m_bItalic;
};

// Words that name one cut of a family. "Roman" is not among them: it ends
// "Times New Roman".
const SStyleWord g_aStyleWords[] = {
    {"regular", 400, false},    {"normal", 400, false},     {"book", 400, false},  {"thin", 100, false},
    {"extralight", 200, false}, {"ultralight", 200, false}, {"light", 300, false}, {"medium", 500, false},
    {"semibold", 600, false},   {"demibold", 600, false},   {"bold", 700, false},  {"extrabold", 800, false},
    {"ultrabold", 800, false},  {"black", 900, false},      {"heavy", 900, false}, {"italic", 0, true},
    {"oblique", 0, true},
};

// Words are compared without regard to case, so "Bold" and "BOLD" both match.
const SStyleWord* FindStyleWord(const std::string& strWord) {
  for (const SStyleWord& word : g_aStyleWords)
    if (strcasecmp(word.m_pszWord, strWord.c_str()) == 0) return &word;
  return nullptr;
}

// Initialisation runs once. A failure is remembered, and every fontconfig lookup after it reports
// no match.
bool InitFontconfig() {
  static bool s_bOk = Fontconfig() && Fontconfig()->FcInit() == FcTrue;
  return s_bOk;
}

// True when some installed face carries the name as its family.
bool IsInstalledFamily(const std::string& strFamily) {
  // Lists installed faces whose family matches, asking only for the family property. Any result at
  // all means the family is installed.
  if (strFamily.empty() || !InitFontconfig()) return false;
  FcPattern* pPattern = Fontconfig()->FcPatternCreate();
  Fontconfig()->FcPatternAddString(pPattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(strFamily.c_str()));
  FcObjectSet* pObjects = Fontconfig()->FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* pSet = Fontconfig()->FcFontList(nullptr, pPattern, pObjects);
  bool bFound = pSet && pSet->nfont > 0;
  if (pSet) Fontconfig()->FcFontSetDestroy(pSet);
  Fontconfig()->FcObjectSetDestroy(pObjects);
  Fontconfig()->FcPatternDestroy(pPattern);
  return bFound;
}

// GDI weights run 0...1000 like the OpenType weight class.
int FcWeightOf(int iGdiWeight) {
  // A weight of 0 or below is read as regular, 400.
  if (iGdiWeight <= 0) iGdiWeight = 400;
  return Fontconfig()->FcWeightFromOpenType(iGdiWeight);
}

bool MatchUncached(const char* pszName, int iWeight, bool bItalic, SFaceMatch& match) {
  if (!InitFontconfig()) return false;
  SFaceName name = ParseFaceName(pszName);
  // The name can raise the weight but never lower it. Weight 400 with a name parsed as 900 asks
  // for 900, while weight 700 with a name saying "light" (300) keeps 700.
  int iWantWeight = iWeight > 0 ? iWeight : 400;
  if (name.m_iWeight > iWantWeight) iWantWeight = name.m_iWeight;
  bool bWantItalic = bItalic || name.m_bItalic;

  FcPattern* pPattern = Fontconfig()->FcPatternCreate();
  if (!name.m_strFamily.empty())
    Fontconfig()->FcPatternAddString(pPattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.m_strFamily.c_str()));
  Fontconfig()->FcPatternAddInteger(pPattern, FC_WEIGHT, FcWeightOf(iWantWeight));
  Fontconfig()->FcPatternAddInteger(pPattern, FC_SLANT, bWantItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  Fontconfig()->FcPatternAddBool(pPattern, FC_SCALABLE, FcTrue);
  // Config and default substitution fill in what the pattern lacks before matching, such as a
  // family when the parsed name was empty.
  Fontconfig()->FcConfigSubstitute(nullptr, pPattern, FcMatchPattern);
  Fontconfig()->FcDefaultSubstitute(pPattern);
  FcResult result = FcResultNoMatch;
  FcPattern* pFont = Fontconfig()->FcFontMatch(nullptr, pPattern, &result);
  Fontconfig()->FcPatternDestroy(pPattern);
  if (!pFont) return false;

  FcChar8* pszFile = nullptr;
  // These defaults stand for properties the match does not carry, so a face without weight or
  // slant reads as regular and upright.
  int iIndex = 0, iGotWeight = FC_WEIGHT_REGULAR, iGotSlant = FC_SLANT_ROMAN;
  bool bOk = Fontconfig()->FcPatternGetString(pFont, FC_FILE, 0, &pszFile) == FcResultMatch;
  Fontconfig()->FcPatternGetInteger(pFont, FC_INDEX, 0, &iIndex);
  Fontconfig()->FcPatternGetInteger(pFont, FC_WEIGHT, 0, &iGotWeight);
  Fontconfig()->FcPatternGetInteger(pFont, FC_SLANT, 0, &iGotSlant);
  if (bOk) {
    match.m_strFile = reinterpret_cast<const char*>(pszFile);
    match.m_iIndex = iIndex;
    // A request for 600 or more that found a cut below demibold gets emboldened. A request for
    // italic that found an upright cut gets slanted, while an oblique or italic cut counts as
    // slanted already.
    match.m_bEmbolden = iWantWeight >= 600 && iGotWeight < FC_WEIGHT_DEMIBOLD;
    match.m_bOblique = bWantItalic && iGotSlant == FC_SLANT_ROMAN;
  }
  Fontconfig()->FcPatternDestroy(pFont);
  return bOk;
}

// The small tolerance keeps a product landing a hair above a whole number from rounding up:
// ceil(16.0000001 - 1e-6) is 16, not 17.
int RoundUp(double d) { return static_cast<int>(std::ceil(d - 1e-6)); }

}  // namespace

SFaceName ParseFaceName(const char* pszName) {
  SFaceName name;
  std::string strWhole = pszName ? pszName : "";
  std::vector<std::string> words;
  std::istringstream in(strWhole);
  // Words split on any whitespace, so runs of spaces collapse to a single space in the joined
  // family.
  for (std::string strWord; in >> strWord;) words.push_back(strWord);
  auto join = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += (i ? " " : "") + words[i];
    return s;
  };
  name.m_strFamily = join(words.size());
  // An installed family whose name ends in a style word stays whole.
  if (IsInstalledFamily(name.m_strFamily)) return name;

  size_t nFamily = words.size();
  while (nFamily > 1 && FindStyleWord(words[nFamily - 1])) --nFamily;
  // Each word from nFamily on passed FindStyleWord, so pWord is not null here, and the heaviest
  // word sets the weight.
  for (size_t i = nFamily; i < words.size(); ++i) {
    const SStyleWord* pWord = FindStyleWord(words[i]);
    if (pWord->m_iWeight > name.m_iWeight) name.m_iWeight = pWord->m_iWeight;
    name.m_bItalic = name.m_bItalic || pWord->m_bItalic;
  }
  name.m_strFamily = join(nFamily);
  return name;
}

bool MatchFace(const char* pszName, int iWeight, bool bItalic, SFaceMatch& match) {
  // Matching costs fontconfig a walk over every installed face; fonts are
  // made again and again from the same few names.
  static std::mutex s_cacheMutex;
  static std::map<std::tuple<std::string, int, bool>, SFaceMatch> s_cache;
  auto key = std::make_tuple(std::string(pszName ? pszName : ""), iWeight, bItalic);
  std::lock_guard<std::mutex> lock(s_cacheMutex);
  auto it = s_cache.find(key);
  if (it != s_cache.end()) {
    match = it->second;
    return true;
  }
  // Only successful matches are cached, so a failed lookup is tried again next time. The lock
  // stays held across fontconfig, so matches run one at a time.
  if (!MatchUncached(pszName, iWeight, bItalic, match)) return false;
  s_cache.emplace(key, match);
  return true;
}

// FreeType() is loaded here, because the face was opened through it.
CGdiFace::~CGdiFace() {
  if (m_pFace) {
    std::lock_guard<std::mutex> lock(g_mutex);
    FreeType()->FT_Done_Face(static_cast<FT_Face>(m_pFace));
  }
}

std::unique_ptr<CGdiFace> CGdiFace::Open(const SFaceMatch& match, int iHeight) {
  FT_Library library = Library();
  if (!library) return nullptr;
  FT_Face face = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (FreeType()->FT_New_Face(library, match.m_strFile.c_str(), match.m_iIndex, &face) != 0) return nullptr;
  }
  std::unique_ptr<CGdiFace> pFace(new CGdiFace());
  // Storing the face before the checks below lets the unique_ptr's destructor free it on any later
  // early return.
  pFace->m_pFace = face;
  pFace->m_match = match;
  if (!FT_IS_SCALABLE(face)) return nullptr;

  // GDI measures the cell with the Windows ascent and descent of the OS/2
  // table; other faces fall back to the horizontal header.
  double dAscent = face->ascender, dDescent = -face->descender;
  const TT_OS2* pOs2 = static_cast<const TT_OS2*>(FreeType()->FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (pOs2 && pOs2->version != 0xFFFF && pOs2->usWinAscent + pOs2->usWinDescent > 0) {
    dAscent = pOs2->usWinAscent;
    dDescent = pOs2->usWinDescent;
  }
  // Example: ascent 1600 and descent 400 in a 2048-unit em at height 20 give an em of
  // lround(20*2048/2000) = 20. Ascent is then ceil(15.63) = 16 pixels and descent ceil(3.91) = 4.
  double dUnits = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  int iEm = 16;
  if (iHeight < 0) iEm = -iHeight;
  if (iHeight > 0 && dAscent + dDescent > 0)
    iEm = static_cast<int>(std::lround(iHeight * dUnits / (dAscent + dDescent)));
  // A very small height can round the em to 0, so 1 pixel is the smallest size requested.
  if (iEm < 1) iEm = 1;
  if (FreeType()->FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(iEm)) != 0) return nullptr;
  pFace->m_iEm = iEm;
  pFace->m_iAscent = RoundUp(dAscent * iEm / dUnits);
  pFace->m_iDescent = RoundUp(dDescent * iEm / dUnits);
  // The transform stays on the face for every glyph loaded afterwards, so setting it once here
  // slants all of them.
  if (pFace->m_match.m_bOblique) {
    // GDI's simulated italic leans about 12 degrees.
    FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};
    FreeType()->FT_Set_Transform(face, &shear, nullptr);
  }
  return pFace;
}

bool CGdiFace::LoadGlyph(unsigned char ch) {
  FT_Face face = static_cast<FT_Face>(m_pFace);
  // Each load replaces the glyph slot, so emboldening has to follow every load.
  if (FreeType()->FT_Load_Char(face, ch, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return false;
  if (m_match.m_bEmbolden) FreeType()->FT_GlyphSlot_Embolden(face->glyph);
  return true;
}

int CGdiFace::Advance(unsigned char ch) {
  if (!m_abAdvanceKnown[ch]) {
    int iAdvance = 0;
    // The advance is in 1/64 pixel, and adding 32 before the shift rounds to nearest: 680 gives
    // 11, 670 gives 10. A failed load caches 0, so that character is not tried again.
    if (LoadGlyph(ch)) iAdvance = static_cast<int>((static_cast<FT_FaceRec*>(m_pFace)->glyph->advance.x + 32) >> 6);
    m_aiAdvance[ch] = iAdvance;
    m_abAdvanceKnown[ch] = true;
  }
  return m_aiAdvance[ch];
}

bool CGdiFace::Render(unsigned char ch, SGlyphImage& image) {
  if (!LoadGlyph(ch)) return false;
  FT_GlyphSlot slot = static_cast<FT_Face>(m_pFace)->glyph;
  if (FreeType()->FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  // Only 8-bit gray bitmaps fit SGlyphImage's coverage, so other pixel modes report failure.
  if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  image.m_iWidth = static_cast<int>(slot->bitmap.width);
  image.m_iRows = static_cast<int>(slot->bitmap.rows);
  image.m_iPitch = slot->bitmap.pitch;
  image.m_iLeft = slot->bitmap_left;
  image.m_iTop = slot->bitmap_top;
  image.m_pCoverage = slot->bitmap.buffer;
  // A negative pitch means the buffer holds the bottom row first.
  if (image.m_iPitch < 0 && image.m_iRows > 0) image.m_pCoverage -= image.m_iPitch * (image.m_iRows - 1);
  return true;
}

}  // namespace qvgdi
