// Reading a song description and building the tracker module from it.
#include "tools/qvsong/Song.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace qvsong {
namespace {
// Rows are module octaves 1..3 and columns are semitones C..B, so PeriodOf reads row nOctave-1.
// Each row halves the one above (856, 428, 214), and row 2 starts at 428, the same period that
// g_dBaseRate divides by.
const int g_aPeriods[3][12] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
    {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
    {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
};

// The rate at which a sample plays at the middle note C-2 of the module.
const double g_dBaseRate = 7093789.2 / (2.0 * 428.0);

bool IsDrum(const std::string& strWave) { return strWave == "kick" || strWave == "snare" || strWave == "hat"; }

bool IsTonal(const std::string& strWave) {
  return strWave == "square" || strWave == "saw" || strWave == "triangle" || strWave == "sine";
}

// Real octaves above the module's octave numbers: a cycle of 128 samples
// played at C-2 sounds near C2, a cycle of 32 near C4.
int OctaveShift(const SSample& s) {
  // Drums are rendered at their natural pitch for module C-2, so a drum written as C4 lands on
  // module octave 2 and plays unchanged.
  if (IsDrum(s.strWave)) return 2;
  int nLog = 0;
  while ((1 << nLog) < s.nCycle) ++nLog;
  // nLog is the exponent of nCycle, which ParseSample keeps a power of two from 16 to 1024. For
  // example, a cycle of 64 gives nLog 6 and a shift of 1, so C3 maps to module C-2; a cycle of
  // 1024 gives -3.
  return 7 - nLog;
}

// A small deterministic noise source, so that a song builds the same
// bytes every time.
struct CNoise {
  uint32_t m_nState = 0x2545F491u;
  double Next() {
    // A 32-bit linear congruential step that wraps modulo 2^32 and restarts from the same seed in
    // each CNoise.
    m_nState = m_nState * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^23 fall in 0..2, so the result lies in [-1, 1).
    return static_cast<double>(m_nState >> 8) / 8388608.0 - 1.0;
  }
};

int8_t ToSample(double d) {
  if (d > 1.0) d = 1.0;
  if (d < -1.0) d = -1.0;
  // Clamped input times 120 keeps every value within -120..120, short of the int8_t limits. For
  // example, 0.8 becomes 96.
  return static_cast<int8_t>(std::lround(d * 120.0));
}

void Generate(SSample& s) {
  const double dPi = 3.14159265358979323846;
  // Cleared so that generating twice replaces the data instead of appending to it.
  s.vData.clear();
  if (IsTonal(s.strWave)) {
    s.bLoop = true;
    // A tonal wave is exactly one looped cycle of nCycle samples.
    const int n = s.nCycle;
    for (int i = 0; i < n; ++i) {
      double p = static_cast<double>(i) / n;
      double v = 0.0;
      // A square wave stays high while the percentage of the cycle is below nDuty. With a cycle of
      // 64 and a duty of 25, samples 0..15 are high and 16..63 are low.
      if (s.strWave == "square")
        v = (p * 100.0 < s.nDuty) ? 0.8 : -0.8;
      else if (s.strWave == "saw")
        v = 1.0 - 2.0 * p;
      else if (s.strWave == "triangle")
        v = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
      else
        v = std::sin(2.0 * dPi * p);
      s.vData.push_back(ToSample(v));
    }
    return;
  }
  s.bLoop = false;
  CNoise noise;
  // Drums are rendered at the rate of module C-2, which PlaceNote uses for an "x" hit, so they
  // sound at the pitch written here.
  const double dRate = g_dBaseRate;
  if (s.strWave == "kick") {
    // That is 0.30 s, about 2486 samples at the base rate of about 8287 Hz.
    const int n = static_cast<int>(0.30 * dRate);
    double dPhase = 0.0;
    for (int i = 0; i < n; ++i) {
      double t = i / dRate;
      // The pitch falls from 160 Hz toward 45 Hz. The phase is summed step by step so the sweep
      // stays continuous while the frequency changes.
      double f = 45.0 + 115.0 * std::exp(-t * 28.0);
      dPhase += 2.0 * dPi * f / dRate;
      s.vData.push_back(ToSample(std::sin(dPhase) * std::exp(-t * 8.0)));
    }
  } else if (s.strWave == "snare") {
    const int n = static_cast<int>(0.20 * dRate);
    for (int i = 0; i < n; ++i) {
      double t = i / dRate;
      // Noise plus a 185 Hz tone, each with its own decay. The tone fades faster than the noise.
      double v = noise.Next() * 0.7 * std::exp(-t * 17.0) + std::sin(2.0 * dPi * 185.0 * t) * 0.5 * std::exp(-t * 30.0);
      s.vData.push_back(ToSample(v));
    }
  } else {
    const int n = static_cast<int>(0.06 * dRate);
    double dLast = 0.0;
    for (int i = 0; i < n; ++i) {
      double t = i / dRate;
      double dNow = noise.Next();
      // The difference of consecutive noise values keeps mostly the high frequencies of the noise.
      s.vData.push_back(ToSample((dNow - dLast) * 0.5 * std::exp(-t * 55.0)));
      dLast = dNow;
    }
  }
  // The module stores a sample's length in 2-byte words (BuildModule writes size/2), so an odd
  // length would lose its last byte. For example, the snare's 1657 samples become 1658. Tonal
  // cycles are always even.
  if (s.vData.size() % 2) s.vData.push_back(0);
}

std::vector<std::string> Split(const std::string& strLine) {
  std::istringstream in(strLine);
  std::vector<std::string> v;
  std::string str;
  while (in >> str) v.push_back(str);
  return v;
}

// The whole string must be a decimal number inside nMin..nMax. Any trailing character fails
// through *pEnd, and nOut is written only on success.
bool ToInt(const std::string& str, int nMin, int nMax, int& nOut) {
  // strtol on an empty string would leave pEnd at the terminator and return 0, so without this
  // check an empty string would pass as 0.
  if (str.empty()) return false;
  char* pEnd = nullptr;
  long n = std::strtol(str.c_str(), &pEnd, 10);
  if (*pEnd || n < nMin || n > nMax) return false;
  nOut = static_cast<int>(n);
  return true;
}

// A note token: C4, C#4, Db3, optionally +xy (arpeggio, hex) and /vv
// (volume); or x for a drum hit at its natural pitch.
struct SNote {
  int nOctave = 0, nSemitone = 0;
  // -1 means the token had no arpeggio or no volume.
  int nArp = -1, nVolume = -1;
  bool bHit = false;
};

bool ParseNote(const std::string& strToken, SNote& note, std::string& strWhy) {
  std::string str = strToken;
  size_t nSlash = str.find('/');
  // The volume suffix is cut off before the arpeggio, so "C4+37/40" parses but "C4/40+37" fails on
  // its volume.
  if (nSlash != std::string::npos) {
    if (!ToInt(str.substr(nSlash + 1), 0, 64, note.nVolume)) {
      strWhy = "volume must be 0..64";
      return false;
    }
    str = str.substr(0, nSlash);
  }
  size_t nPlus = str.find('+');
  if (nPlus != std::string::npos) {
    std::string strArp = str.substr(nPlus + 1);
    if (strArp.size() != 2 || !std::isxdigit(static_cast<unsigned char>(strArp[0])) ||
        !std::isxdigit(static_cast<unsigned char>(strArp[1]))) {
      strWhy = "an arpeggio is two hex digits (+37)";
      return false;
    }
    note.nArp = static_cast<int>(std::strtol(strArp.c_str(), nullptr, 16));
    str = str.substr(0, nPlus);
  }
  if (str == "x") {
    note.bHit = true;
    return true;
  }
  // Each letter's position in this string is its semitone. The gaps stand for the sharps, and the
  // A..G check keeps spaces and the terminator from ever matching.
  static const char* pcNames = "C D EF G A B";
  if (str.size() < 2) {
    strWhy = "not a note";
    return false;
  }
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(str[0])));
  const char* pc = c >= 'A' && c <= 'G' ? std::strchr(pcNames, c) : nullptr;
  if (!pc) {
    strWhy = "not a note";
    return false;
  }
  int nSemi = static_cast<int>(pc - pcNames);
  size_t i = 1;
  if (str[i] == '#')
    ++nSemi, ++i;
  else if (str[i] == 'b')
    --nSemi, ++i;
  int nOct = 0;
  if (!ToInt(str.substr(i), 0, 9, nOct)) {
    strWhy = "not a note";
    return false;
  }
  // Accidentals that cross C or B move the octave. For example, "Cb3" gives semitone -1, so the
  // octave becomes 2 and the semitone 11 (B2); "B#3" gives 12, so the result is octave 4, semitone
  // 0.
  nOct += (nSemi + 12) / 12 - 1;
  note.nOctave = nOct;
  note.nSemitone = (nSemi + 12) % 12;
  return true;
}

// The per-channel state inside the current pattern: the next row to fill, whether a note still
// sounds, and the effect to repeat on its later rows.
struct SChannelCursor {
  int nRow = 0;
  bool bHolding = false;
  int nHoldEffect = 0, nHoldParam = 0;
};

// Reads a song description line by line. Each statement has its own step;
// the order and the tempo are settled once every pattern is known.
class CSongParser {
 public:
  // Keeps references only, so song and strError must outlive the parser.
  CSongParser(SSong& song, std::string& strError) : m_song(song), m_strError(strError) {}
  bool Parse(const std::string& strText);

 private:
  // Prefixes the message with m_nLine and returns false, so callers can write return Fail(...).
  bool Fail(const std::string& strWhy) {
    m_strError = "line " + std::to_string(m_nLine) + ": " + strWhy;
    return false;
  }
  bool ParseStatement(const std::string& strLine, const std::vector<std::string>& v);
  void ParseTitle(const std::string& strLine);
  bool ParseSample(const std::vector<std::string>& v);
  bool ParsePattern(const std::vector<std::string>& v);
  bool ParseChannel(const std::vector<std::string>& v);
  bool PlaceNote(const std::string& strTok, int nSample, SChannelCursor& cur, SCell& cell);
  bool ResolveOrder();
  bool PlaceTempo();

  SSong& m_song;
  std::string& m_strError;
  std::map<std::string, int> m_mapSamples, m_mapPatterns;
  // Order lines are kept as names and resolved after the whole text is read, because an order may
  // name patterns declared later. m_vOrderLines keeps each line's number for errors.
  std::vector<std::vector<std::string>> m_vOrderNames;
  std::vector<int> m_vOrderLines;
  // Points at the pattern being filled. It is set again after each emplace_back, since growing
  // vPatterns can move its elements.
  SPattern* m_pPattern = nullptr;
  int m_nStep = 1;
  SChannelCursor m_aCursor[4];
  int m_nLine = 0;
};

bool CSongParser::Parse(const std::string& strText) {
  // Only the song is reset here; the maps and line count are not, so each parser runs Parse once,
  // as ParseSong does.
  m_song = SSong();
  std::istringstream in(strText);
  std::string strLine;
  while (std::getline(in, strLine)) {
    ++m_nLine;
    // Everything from ';' on is dropped, including any ';' inside a title.
    size_t nComment = strLine.find(';');
    if (nComment != std::string::npos) strLine.resize(nComment);
    std::vector<std::string> v = Split(strLine);
    // Statements apply in text order, so a sample must be declared before a channel line uses it.
    if (!v.empty() && !ParseStatement(strLine, v)) return false;
  }
  // ResolveOrder must succeed first, because PlaceTempo reads vOrder[0], which an empty order
  // would not have.
  return ResolveOrder() && PlaceTempo();
}

bool CSongParser::ParseStatement(const std::string& strLine, const std::vector<std::string>& v) {
  const std::string& strKey = v[0];
  if (strKey == "title") {
    // The title is taken from the raw line so its inner spacing survives.
    ParseTitle(strLine);
    return true;
  }
  if (strKey == "bpm") {
    // ToInt writes nBPM only when the value is valid.
    if (v.size() != 2 || !ToInt(v[1], 32, 255, m_song.nBPM)) return Fail("bpm takes one number, 32..255");
    return true;
  }
  if (strKey == "speed") {
    if (v.size() != 2 || !ToInt(v[1], 1, 31, m_song.nSpeed)) return Fail("speed takes one number, 1..31");
    return true;
  }
  if (strKey == "sample") return ParseSample(v);
  if (strKey == "pattern") return ParsePattern(v);
  if (strKey == "order") {
    // Several order lines are concatenated in text order.
    m_vOrderNames.emplace_back(v.begin() + 1, v.end());
    m_vOrderLines.push_back(m_nLine);
    return true;
  }
  if (strKey.size() == 1 && strKey[0] >= '1' && strKey[0] <= '4') return ParseChannel(v);
  return Fail("unknown statement '" + strKey + "'");
}

void CSongParser::ParseTitle(const std::string& strLine) {
  // The keyword is the first token, so the first match of "title" is the keyword itself, and 5
  // skips its length.
  size_t nAt = strLine.find("title") + 5;
  size_t nFirst = strLine.find_first_not_of(" \t", nAt);
  m_song.strTitle = nFirst == std::string::npos ? "" : strLine.substr(nFirst);
  while (!m_song.strTitle.empty() && std::isspace(static_cast<unsigned char>(m_song.strTitle.back())))
    m_song.strTitle.pop_back();
}

bool CSongParser::ParseSample(const std::vector<std::string>& v) {
  if (v.size() < 3) return Fail("sample <name> <wave> [cycle n] [volume n] [decay n] [duty n]");
  if (m_mapSamples.count(v[1])) return Fail("sample '" + v[1] + "' declared twice");
  // The limit matches the 31 sample headers that BuildModule writes.
  if (m_song.vSamples.size() == 31) return Fail("a module holds at most 31 samples");
  SSample s;
  s.strName = v[1];
  s.strWave = v[2];
  if (!IsTonal(s.strWave) && !IsDrum(s.strWave)) return Fail("unknown wave '" + s.strWave + "'");
  // Settings come as name and value pairs; a repeated setting overwrites the earlier one.
  for (size_t i = 3; i < v.size(); i += 2) {
    if (i + 1 >= v.size()) return Fail("'" + v[i] + "' needs a value");
    bool bOk = false;
    if (v[i] == "cycle")
      bOk = ToInt(v[i + 1], 16, 1024, s.nCycle) && (s.nCycle & (s.nCycle - 1)) == 0;
    else if (v[i] == "volume")
      bOk = ToInt(v[i + 1], 0, 64, s.nVolume);
    else if (v[i] == "decay")
      bOk = ToInt(v[i + 1], 0, 15, s.nDecay);
    else if (v[i] == "duty")
      bOk = ToInt(v[i + 1], 1, 99, s.nDuty);
    else
      return Fail("unknown sample setting '" + v[i] + "'");
    if (!bOk) return Fail("bad value '" + v[i + 1] + "' for " + v[i]);
  }
  // The data is generated once, from the settings as they stand at the end of the line.
  Generate(s);
  // The index equals the sample's position after the push_back that follows.
  m_mapSamples[s.strName] = static_cast<int>(m_song.vSamples.size());
  m_song.vSamples.push_back(s);
  return true;
}

bool CSongParser::ParsePattern(const std::vector<std::string>& v) {
  if (v.size() != 2 && !(v.size() == 4 && v[2] == "step")) return Fail("pattern <name> [step n]");
  if (m_mapPatterns.count(v[1])) return Fail("pattern '" + v[1] + "' declared twice");
  // Step returns to 1 so a pattern without "step" never inherits the previous one's.
  m_nStep = 1;
  if (v.size() == 4 && !ToInt(v[3], 1, 64, m_nStep)) return Fail("step must be 1..64");
  m_mapPatterns[v[1]] = static_cast<int>(m_song.vPatterns.size());
  m_song.vPatterns.emplace_back();
  m_pPattern = &m_song.vPatterns.back();
  m_pPattern->strName = v[1];
  // Cursors reset so each pattern's channels start at row 0 and nothing held carries over from the
  // previous pattern.
  for (SChannelCursor& c : m_aCursor) c = SChannelCursor();
  return true;
}

// "<channel> <sample> : notes...": each note fills the pattern's step of
// rows; "@name" switches the sample for the notes after it on the line.
bool CSongParser::ParseChannel(const std::vector<std::string>& v) {
  if (!m_pPattern) return Fail("channel line outside a pattern");
  if (v.size() < 3 || v[2] != ":") return Fail("a channel line reads: <channel> <sample> : notes...");
  auto it = m_mapSamples.find(v[1]);
  if (it == m_mapSamples.end()) return Fail("unknown sample '" + v[1] + "'");
  int nSample = it->second;
  // ParseStatement admits only keys '1'..'4', so nCh is 0..3. A second line for the same channel
  // continues from that channel's cursor row.
  const int nCh = v[0][0] - '1';
  SChannelCursor& cur = m_aCursor[nCh];
  for (size_t i = 3; i < v.size(); ++i) {
    if (v[i][0] == '@') {
      auto itSwitch = m_mapSamples.find(v[i].substr(1));
      if (itSwitch == m_mapSamples.end()) return Fail("unknown sample '" + v[i].substr(1) + "'");
      nSample = itSwitch->second;
      continue;
    }
    // With step 4, sixteen tokens fill rows 0..63; a seventeenth fails because 64 + 4 > 64.
    if (cur.nRow + m_nStep > 64) return Fail("more than 64 rows in channel " + v[0]);
    const std::string& strTok = v[i];
    if (!PlaceNote(strTok, nSample, cur, m_pPattern->aCells[cur.nRow][nCh])) return false;
    for (int r = 0; r < m_nStep; ++r) {
      SCell& c = m_pPattern->aCells[cur.nRow + r][nCh];
      // The first row of a note or cut is already set by PlaceNote. Only a "." token lets the held
      // effect fill its first row too.
      bool bFirst = r == 0 && strTok != ".";
      // A parameter of 0 means nothing to hold (an arpeggio of 00 changes nothing), so those rows
      // stay empty.
      if (!bFirst && cur.bHolding && cur.nHoldParam) {
        c.nEffect = cur.nHoldEffect;
        c.nParam = cur.nHoldParam;
      }
    }
    cur.nRow += m_nStep;
  }
  return true;
}

// One token of a channel line into its first cell: "." holds the note
// (with its arpeggio or decay), "-" cuts it, anything else is a note.
bool CSongParser::PlaceNote(const std::string& strTok, int nSample, SChannelCursor& cur, SCell& cell) {
  if (strTok == ".") return true;
  if (strTok == "-") {
    // Effect C with parameter 0 sets the channel's volume to 0, which silences it.
    cell.nEffect = 0xC;
    cell.nParam = 0;
    cur.bHolding = false;
    return true;
  }
  const SSample& s = m_song.vSamples[nSample];
  SNote note;
  std::string strWhy;
  if (!ParseNote(strTok, note, strWhy)) return Fail("'" + strTok + "': " + strWhy);
  // An "x" hit always plays at module C-2, period 428, whatever the sample's octave shift.
  int nOct = 2, nSemi = 0;
  if (!note.bHit) {
    // For a cycle of 64 (shift 1), A3 becomes module octave 2, semitone 9, period 254. C5 would
    // become octave 4, where PeriodOf returns 0.
    nOct = note.nOctave - OctaveShift(s);
    nSemi = note.nSemitone;
  }
  int nPeriod = PeriodOf(nOct, nSemi);
  if (!nPeriod) return Fail("note '" + strTok + "' is out of the range of sample '" + s.strName + "'");
  // Cells number samples from 1, keeping 0 for "no sample".
  cell.nSample = nSample + 1;
  cell.nPeriod = nPeriod;
  cur.bHolding = true;
  cur.nHoldEffect = 0;
  cur.nHoldParam = 0;
  // An arpeggio wins over the sample's decay. "+00" counts as no arpeggio, so the decay applies
  // then.
  if (note.nArp > 0)
    cur.nHoldEffect = 0x0, cur.nHoldParam = note.nArp;
  else if (s.nDecay > 0)
    cur.nHoldEffect = 0xA, cur.nHoldParam = s.nDecay;
  // A volume takes the effect slot of the first row, so the arpeggio or decay only starts on the
  // following rows.
  if (note.nVolume >= 0) {
    cell.nEffect = 0xC;
    cell.nParam = note.nVolume;
  } else {
    cell.nEffect = cur.nHoldEffect;
    cell.nParam = cur.nHoldParam;
  }
  return true;
}

bool CSongParser::ResolveOrder() {
  for (size_t i = 0; i < m_vOrderNames.size(); ++i) {
    // Errors name the order line being resolved.
    m_nLine = m_vOrderLines[i];
    for (const std::string& strName : m_vOrderNames[i]) {
      auto it = m_mapPatterns.find(strName);
      if (it == m_mapPatterns.end()) return Fail("unknown pattern '" + strName + "' in the order");
      m_song.vOrder.push_back(it->second);
    }
  }
  if (m_song.vOrder.empty()) {
    m_nLine = 0;
    return Fail("the song has no order");
  }
  // The limit matches the 128-entry order table in BuildModule.
  if (m_song.vOrder.size() > 128) return Fail("at most 128 patterns in the order");
  return true;
}

// Tempo and speed ride on the first row that plays, in effect slots that are
// free there.
bool CSongParser::PlaceTempo() {
  SPattern& first = m_song.vPatterns[m_song.vOrder[0]];
  std::vector<int> vTempo;
  // Only values that differ from the defaults of 6 and 125 are written. Speed comes first, so it
  // takes the lower channel. The ranges checked in ParseStatement (1..31 and 32..255) do not
  // overlap, so effect F can carry either one.
  if (m_song.nSpeed != 6) vTempo.push_back(m_song.nSpeed);
  if (m_song.nBPM != 125) vTempo.push_back(m_song.nBPM);
  for (int nCh = 0; nCh < 4 && !vTempo.empty(); ++nCh) {
    SCell& c = first.aCells[0][nCh];
    // A slot is free only if both its effect and its parameter are 0, so a note's volume, arpeggio
    // or decay blocks that channel.
    if (c.nEffect == 0 && c.nParam == 0) {
      c.nEffect = 0xF;
      c.nParam = vTempo.front();
      vTempo.erase(vTempo.begin());
    }
  }
  if (!vTempo.empty()) {
    m_nLine = 0;
    return Fail("no free effect slot on the first row for the tempo");
  }
  return true;
}
}  // namespace

int PeriodOf(int nOctave, int nSemitone) {
  if (nOctave < 1 || nOctave > 3 || nSemitone < 0 || nSemitone > 11) return 0;
  return g_aPeriods[nOctave - 1][nSemitone];
}

bool ParseSong(const std::string& strText, SSong& song, std::string& strError) {
  // A fresh parser for each call. On failure, song may hold a partly built result.
  return CSongParser(song, strError).Parse(strText);
}

// Bytes are written in this order: a 20-byte title, 31 sample headers of 30 bytes each, the order
// length, the byte 127, a 128-byte order table, "M.K.", the patterns, and the sample data.
std::vector<uint8_t> BuildModule(const SSong& song) {
  std::vector<uint8_t> v;
  // Pads with zeros or cuts to exactly n bytes; a text of length n gets no terminator.
  auto PutText = [&](const std::string& str, size_t n) {
    for (size_t i = 0; i < n; ++i) v.push_back(i < str.size() ? static_cast<uint8_t>(str[i]) : 0);
  };
  // High byte first.
  auto PutWord = [&](int n) {
    v.push_back(static_cast<uint8_t>((n >> 8) & 0xFF));
    v.push_back(static_cast<uint8_t>(n & 0xFF));
  };
  PutText(song.strTitle, 20);
  for (int i = 0; i < 31; ++i) {
    if (i < static_cast<int>(song.vSamples.size())) {
      const SSample& s = song.vSamples[i];
      int nWords = static_cast<int>(s.vData.size() / 2);
      PutText(s.strName, 22);
      PutWord(nWords);
      v.push_back(0);
      v.push_back(static_cast<uint8_t>(s.nVolume));
      PutWord(0);
      // A looped sample repeats all of its words from word 0; a one-shot sample gets a loop length
      // of 1.
      PutWord(s.bLoop ? nWords : 1);
    } else {
      PutText("", 22);
      PutWord(0);
      v.push_back(0);
      v.push_back(0);
      PutWord(0);
      PutWord(1);
    }
  }
  int nPatterns = 0;
  // Patterns are written up to the highest index in the order. For example, an order of 0 2 writes
  // three patterns, and declared patterns after the highest index are left out.
  for (int n : song.vOrder) nPatterns = std::max(nPatterns, n + 1);
  v.push_back(static_cast<uint8_t>(song.vOrder.size()));
  v.push_back(127);
  for (int i = 0; i < 128; ++i)
    v.push_back(i < static_cast<int>(song.vOrder.size()) ? static_cast<uint8_t>(song.vOrder[i]) : 0);
  PutText("M.K.", 4);
  for (int p = 0; p < nPatterns; ++p)
    for (int r = 0; r < 64; ++r)
      for (int c = 0; c < 4; ++c) {
        const SCell& cell = song.vPatterns[p].aCells[r][c];
        // Each cell packs into four bytes. For example, sample 17 with period 428, effect A and
        // parameter 3 becomes 0x11 0xAC 0x1A 0x03.
        v.push_back(static_cast<uint8_t>((cell.nSample & 0xF0) | ((cell.nPeriod >> 8) & 0x0F)));
        v.push_back(static_cast<uint8_t>(cell.nPeriod & 0xFF));
        v.push_back(static_cast<uint8_t>(((cell.nSample & 0x0F) << 4) | (cell.nEffect & 0x0F)));
        v.push_back(static_cast<uint8_t>(cell.nParam));
      }
  // Data follows in declaration order, the same order as the headers.
  for (const SSample& s : song.vSamples)
    for (int8_t n : s.vData) v.push_back(static_cast<uint8_t>(n));
  return v;
}

int SongLengthMs(const SSong& song) {
  // Each tick lasts 2500/BPM ms. At 125 BPM and speed 6, a row takes 120 ms and a pattern 7680 ms;
  // every order entry counts as a full 64 rows.
  double dRowMs = 2500.0 / song.nBPM * song.nSpeed;
  return static_cast<int>(dRowMs * 64.0 * static_cast<double>(song.vOrder.size()));
}
}  // namespace qvsong
