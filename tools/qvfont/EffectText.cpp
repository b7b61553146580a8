// Parsing and printing the text form of font effects.
#include "tools/qvfont/EffectText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// The index into these names is the track index used for m_tracks and kComponents. A name alone
// adds a key; the name with "-value" adds an extra value.
const char* const kTrackNames[4] = {"spacing", "axis", "angle", "transform"};
const char* const kTrackComments[4] = {
    "spacing TIME X Y: extra x advance per character, extra y advance per row, in pixels",
    "axis TIME X Y Z: per-character rotation axis", "angle TIME RADIANS: per-character rotation angle",
    "transform TIME M11 M12 ... M44: per-character transform after the rotation, row-major"};

// Nine significant digits are enough to give back any float exactly, so the text EffectToText
// writes parses back to the same values.
std::string FormatFloat(float f) {
  char sz[32];
  std::snprintf(sz, sizeof(sz), "%.9g", static_cast<double>(f));
  return sz;
}

// Base 0 lets strtoll read decimal, 0x hex and leading-zero octal, so "010" is 8. Empty text,
// trailing characters, overflow (errno set) and values outside [lMin, lMax] are all refused.
bool ParseInt(const std::string& s, long long lMin, long long lMax, long long& l) {
  char* pEnd = nullptr;
  errno = 0;
  l = std::strtoll(s.c_str(), &pEnd, 0);
  return !s.empty() && *pEnd == 0 && errno == 0 && l >= lMin && l <= lMax;
}

// Trailing text, a range error such as "1e40", and inf or nan are refused.
bool ParseFloat(const std::string& s, float& f) {
  char* pEnd = nullptr;
  errno = 0;
  f = std::strtof(s.c_str(), &pEnd);
  return !s.empty() && *pEnd == 0 && errno == 0 && std::isfinite(f);
}

// One line split into its keyword and the words after it.
struct SLine {
  int m_iNumber;
  std::string m_strKeyword;
  std::vector<std::string> m_words;
  std::string m_strRest;  // everything after the keyword, for the face name
};

// Fills the caller's effect and error string through references. Line handles one line at a time;
// Finish runs once after the last line. m_pLine points at the current line only while Line runs,
// and Error reads its number from there.
class CParser {
 public:
  CParser(SFontEffectFile& effect, std::string& strError) : m_effect(effect), m_strError(strError) {}

  bool Line(const SLine& line) {
    m_pLine = &line;
    const std::string& k = line.m_strKeyword;
    if (k == "colour-duration") {
      // The duration is stored before its range check. An out-of-range value still fails the line,
      // and EffectFromText stops there.
      if (!Count(1) || !Float(0, m_effect.m_fColorDuration)) return false;
      m_bDuration = true;
      if (m_effect.m_fColorDuration > 0 && m_effect.m_fColorDuration <= FONT_EFFECT_MAX_TIME) return true;
      return Error("colour-duration wants a time above 0 ms and at most " + std::to_string(FONT_EFFECT_MAX_TIME) +
                   " ms");
    }
    if (k == "colour-stagger") return Time(m_effect.m_iColorStagger);
    if (k == "colour-delay") return Time(m_effect.m_iColorDelay);
    if (k == "rotation-stagger") return Time(m_effect.m_iRotationStagger);
    if (k == "transform-stagger") return Time(m_effect.m_iTransformStagger);
    if (k == "flags") return Int32(m_effect.m_iFlags);
    if (k == "start-colour") return Colour(m_effect.m_abStartColor);
    if (k == "end-colour") return Colour(m_effect.m_abEndColor);
    if (k == "face") {
      // The face name is taken from m_strRest, so spaces inside it are kept. A bare "face" gives
      // an empty name.
      if (line.m_strRest.size() > 63) return Error("the face name is longer than 63 characters");
      m_effect.m_strFace = line.m_strRest;
      return true;
    }
    if (k == "height") {
      long long l;
      if (!Count(1) || !ParseInt(line.m_words[0], 1, 65535, l)) return Error("height wants a number 1...65535");
      m_effect.m_wHeight = static_cast<uint16_t>(l);
      return true;
    }
    if (k == "face-flags") {
      long long l;
      if (!Count(1) || !ParseInt(line.m_words[0], 0, 0xFFFFFFFFll, l)) return Error("face-flags wants a number");
      m_effect.m_dwFaceFlags = static_cast<uint32_t>(l);
      return true;
    }
    // Track keywords are tried last. For example, "angle" calls Key(2) and "angle-value" calls
    // Value(2).
    for (int t = 0; t < 4; ++t) {
      if (k == kTrackNames[t]) return Key(t);
      if (k == std::string(kTrackNames[t]) + "-value") return Value(t);
    }
    return Error("unknown keyword '" + k + "'");
  }

  // Finish needs a colour-duration line, a nonzero height and at least one key in each of the four
  // tracks. Its errors carry no line number.
  bool Finish() {
    // Without these the player draws no text, and refuses the file.
    if (!m_bDuration) return m_strError = "the effect has no colour-duration", false;
    if (m_effect.m_wHeight == 0) return m_strError = "the effect has no height", false;
    for (int t = 0; t < 4; ++t)
      if (m_effect.m_tracks[t].m_times.empty()) {
        m_strError = std::string("the effect has no ") + kTrackNames[t] + " keys";
        return false;
      }
    return true;
  }

 private:
  bool Error(const std::string& strWhy) {
    m_strError = "line " + std::to_string(m_pLine->m_iNumber) + ": " + strWhy;
    return false;
  }
  // The word count must match exactly. The message adds "s" for any n other than 1.
  bool Count(size_t n) {
    if (m_pLine->m_words.size() == n) return true;
    return Error(m_pLine->m_strKeyword + " wants " + std::to_string(n) + " value" + (n == 1 ? "" : "s"));
  }
  bool Float(size_t i, float& f) {
    if (ParseFloat(m_pLine->m_words[i], f)) return true;
    return Error("'" + m_pLine->m_words[i] + "' is not a number");
  }
  bool Int32(int32_t& i) {
    long long l;
    if (!Count(1)) return false;
    if (!ParseInt(m_pLine->m_words[0], INT32_MIN, INT32_MAX, l))
      return Error("'" + m_pLine->m_words[0] + "' is not a whole number from -2147483648 to 2147483647");
    i = static_cast<int32_t>(l);
    return true;
  }
  // A stagger or delay: a time a demo can wait for.
  bool Time(int32_t& i) {
    long long l;
    if (!Count(1)) return false;
    const std::string strLimit = std::to_string(FONT_EFFECT_MAX_TIME);
    if (!ParseInt(m_pLine->m_words[0], -FONT_EFFECT_MAX_TIME, FONT_EFFECT_MAX_TIME, l))
      return Error("'" + m_pLine->m_words[0] + "' is not a time from -" + strLimit + " to " + strLimit + " ms");
    i = static_cast<int32_t>(l);
    return true;
  }
  // Exactly four channels, each 0 to 255. Channels already parsed stay stored if a later one
  // fails.
  bool Colour(uint8_t* pColour) {
    if (!Count(4)) return false;
    for (int i = 0; i < 4; ++i) {
      long long l;
      if (!ParseInt(m_pLine->m_words[i], 0, 255, l)) return Error("colour channels are whole numbers 0...255");
      pColour[i] = static_cast<uint8_t>(l);
    }
    return true;
  }
  // Reads kComponents[t] words starting at uFirst and appends each one to out after checking it
  // with FontEffectValueUsable.
  bool Floats(int t, size_t uFirst, std::vector<float>& out) {
    for (int c = 0; c < SFontEffectFile::kComponents[t]; ++c) {
      float f;
      if (!Float(uFirst + c, f)) return false;
      if (!FontEffectValueUsable(f))
        return Error("'" + m_pLine->m_words[uFirst + c] + "' is not a value from -100000 to 100000");
      out.push_back(f);
    }
    return true;
  }
  // Extra values come after all keys of their track, as in the file.
  bool Key(int t) {
    SEffectTrack& track = m_effect.m_tracks[t];
    if (!Count(1 + SFontEffectFile::kComponents[t])) return false;
    if (track.m_values.size() > track.m_times.size() * SFontEffectFile::kComponents[t])
      return Error(std::string("a ") + kTrackNames[t] + " key after its extra values");
    long long l;
    if (!ParseInt(m_pLine->m_words[0], INT32_MIN, INT32_MAX, l))
      return Error("the key time is no whole number from -2147483648 to 2147483647");
    track.m_times.push_back(static_cast<int32_t>(l));
    return Floats(t, 1, track.m_values);
  }
  // An extra value has no time and is appended after the track's keys.
  bool Value(int t) {
    if (!Count(SFontEffectFile::kComponents[t])) return false;
    return Floats(t, 0, m_effect.m_tracks[t].m_values);
  }

  SFontEffectFile& m_effect;
  std::string& m_strError;
  const SLine* m_pLine = nullptr;
  bool m_bDuration = false;
};

// Only spaces, tabs and carriage returns are trimmed; a line of nothing else becomes empty.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

}  // namespace

// The effect is reset before parsing. Each line is cut at its first '#', trimmed and skipped if
// empty. Parsing stops at the first failing line and leaves the effect partly filled.
bool EffectFromText(const std::string& strText, SFontEffectFile& effect, std::string& strError) {
  effect = SFontEffectFile();
  CParser parser(effect, strError);
  std::istringstream in(strText);
  std::string strRaw;
  for (int iNumber = 1; std::getline(in, strRaw); ++iNumber) {
    std::string strLine = Trim(strRaw.substr(0, strRaw.find('#')));
    if (strLine.empty()) continue;
    SLine line{iNumber, {}, {}, {}};
    std::istringstream words(strLine);
    words >> line.m_strKeyword;
    for (std::string w; words >> w;) line.m_words.push_back(w);
    // Everything after the keyword, trimmed, so "face  Arial Black " gives "Arial Black".
    line.m_strRest = Trim(strLine.substr(line.m_strKeyword.size()));
    if (!parser.Line(line)) return false;
  }
  return parser.Finish();
}

// Writes every field in a form EffectFromText accepts, with '#' comments it strips again. Each
// track is split into groups of kComponents values; if values hold a partial trailing group,
// integer division drops it.
std::string EffectToText(const SFontEffectFile& effect) {
  std::ostringstream out;
  auto colour = [](const uint8_t* p) {
    return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " " + std::to_string(p[3]);
  };
  out << "# font effect\n";
  out << "colour-duration " << FormatFloat(effect.m_fColorDuration) << "    # ms of the colour fade\n";
  out << "colour-stagger " << effect.m_iColorStagger << "    # ms between the fades of successive characters\n";
  out << "colour-delay " << effect.m_iColorDelay << "    # ms before the first character's fade\n";
  out << "rotation-stagger " << effect.m_iRotationStagger << "\n";
  out << "transform-stagger " << effect.m_iTransformStagger << "\n";
  out << "flags " << effect.m_iFlags
      << "    # 2: right to left, 8: rows bottom to top, 16: stagger runs on across rows\n";
  out << "start-colour " << colour(effect.m_abStartColor) << "    # red green blue alpha, 0...255\n";
  out << "end-colour " << colour(effect.m_abEndColor) << "\n";
  out << "face " << effect.m_strFace << "\n";
  out << "height " << effect.m_wHeight << "\n";
  out << "face-flags " << effect.m_dwFaceFlags << "    # 1: bold, 2: italic\n";
  for (int t = 0; t < 4; ++t) {
    const SEffectTrack& track = effect.m_tracks[t];
    size_t uComponents = SFontEffectFile::kComponents[t];
    out << "\n# " << kTrackComments[t] << "\n";
    size_t uValues = track.m_values.size() / uComponents;
    for (size_t v = 0; v < uValues; ++v) {
      // The first m_times.size() groups are written as keys with their times, and the rest as
      // "-value" lines. This is the order Key requires when the text is read back.
      if (v < track.m_times.size())
        out << kTrackNames[t] << " " << track.m_times[v];
      else
        out << kTrackNames[t] << "-value";
      for (size_t c = 0; c < uComponents; ++c) out << " " << FormatFloat(track.m_values[v * uComponents + c]);
      out << "\n";
    }
  }
  return out.str();
}
