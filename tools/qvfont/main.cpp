// qvfont: the authoring tool for the player's fonts. Builds QVF files from
// TrueType faces, compiles font effects from text and prints them back, and
// saves an atlas as a PNG picture for checking.
#include "platform/imagewrite/imagewrite.h"
#include "qvdemo/objects/font/FontEffectFile.h"
#include "qvdemo/objects/font/GlyphAtlas.h"
#include "qvdemo/objects/font/QVFFile.h"
#include "tools/common/ToolFile.h"
#include "tools/qvfont/EffectText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: qvfont atlas FACE HEIGHT [--bold] [--italic] -o FONT.qvf\n"
    "       qvfont effect EFFECT.txt -o EFFECT.fx\n"
    "       qvfont effect --dump EFFECT.fx\n"
    "       qvfont show FONT.qvf -o ATLAS.png\n"
    "\n"
    "atlas   rasterises the printable characters of a TrueType face at HEIGHT\n"
    "        points into the glyph atlas the player would build, as a QVF file\n"
    "effect  compiles the text form of a font effect into an effect file, or\n"
    "        prints an effect file in that text form (--dump)\n"
    "show    writes the atlas of a QVF file as a PNG picture\n";

// Usage mistakes exit with status 2, separate from the status 1 that Fail gives. A null reason
// prints only the usage text, which is what main does when no command is given.
int Usage(const char* pszWhy) {
  if (pszWhy) std::cerr << "qvfont: " << pszWhy << "\n";
  std::cerr << kUsage;
  return 2;
}

// Runtime failures come after the arguments were accepted, such as an unreadable input, a bad
// format or a failed write. They exit with 1.
int Fail(const std::string& strWhy) {
  std::cerr << "qvfont: " << strWhy << "\n";
  return 1;
}

// The whole file, or false after "qvfont: FILE: reason" on standard error.
bool ReadFile(const std::string& strPath, std::vector<uint8_t>& bytes) {
  std::string strReason;
  if (QVToolReadFile(strPath, bytes, strReason)) return true;
  std::cerr << "qvfont: " << strPath << ": " << strReason << "\n";
  return false;
}

// Success is judged from the stream state after the flush, so a failed open, a failed write and a
// failed flush all return false. An existing file is truncated first.
bool WriteFile(const std::string& strPath, const void* p, size_t n) {
  std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
  return static_cast<bool>(out.flush());
}

// The arguments after the command: positional words, switches, and -o.
struct SArgs {
  std::vector<std::string> m_positional;
  std::vector<std::string> m_switches;
  std::string m_strOutput;
};

// Scanning starts at argv[2] because argv[1] is the command. For "atlas f.ttf 12 --bold -o f.qvf"
// this gives positional {f.ttf, 12}, switches {--bold} and output f.qvf. A later -o replaces an
// earlier one. A bare "--" or any single-dash word other than -o counts as positional. The only
// failure is -o as the last word.
bool SplitArgs(int argc, char** argv, SArgs& args) {
  for (int i = 2; i < argc; ++i) {
    std::string s = argv[i];
    if (s == "-o") {
      if (i + 1 >= argc) return false;
      args.m_strOutput = argv[++i];
    } else if (s.size() > 2 && s.compare(0, 2, "--") == 0) {
      args.m_switches.push_back(s);
    } else {
      args.m_positional.push_back(s);
    }
  }
  return true;
}

bool Has(const SArgs& args, const char* pszSwitch) {
  for (const std::string& s : args.m_switches)
    if (s == pszSwitch) return true;
  return false;
}

// Returns false at the first switch that is not in the allowed list. Repeated allowed switches
// pass, and so does an empty switch list.
bool OnlySwitches(const SArgs& args, std::initializer_list<const char*> allowed) {
  for (const std::string& s : args.m_switches) {
    bool bKnown = false;
    for (const char* p : allowed) bKnown = bKnown || s == p;
    if (!bKnown) return false;
  }
  return true;
}

int Atlas(const SArgs& args) {
  if (args.m_positional.size() != 2 || args.m_strOutput.empty() || !OnlySwitches(args, {"--bold", "--italic"}))
    return Usage("atlas wants FACE HEIGHT and -o FONT.qvf");
  char* pEnd = nullptr;
  // errno is cleared so that a range error can be told apart from an errno value left over from
  // earlier calls.
  errno = 0;
  long lHeight = std::strtol(args.m_positional[1].c_str(), &pEnd, 10);
  // A non-null *pEnd rejects trailing text such as "12pt". An empty HEIGHT leaves pEnd at the
  // start, so it parses as 0 and is caught by lHeight < 1.
  if (*pEnd != 0 || errno != 0 || lHeight < 1 || lHeight > 1000)
    return Fail("HEIGHT must be a number of points, 1...1000");
  // The two switches combine as bits: --bold gives 1, --italic gives 2, and both give 3.
  uint32_t uFlags = (Has(args, "--bold") ? 1 : 0) | (Has(args, "--italic") ? 2 : 0);
  SGlyphAtlas atlas;
  if (QVRasteriseGlyphAtlas(args.m_positional[0].c_str(), static_cast<uint32_t>(lHeight), uFlags, 1.0f, atlas) != S_OK)
    return Fail("cannot rasterise '" + args.m_positional[0] + "' at " + args.m_positional[1] + " points");
  std::vector<uint8_t> bytes = QVFWrite(atlas);
  if (!WriteFile(args.m_strOutput, bytes.data(), bytes.size())) return Fail("cannot write " + args.m_strOutput);
  // The atlas is square, so its one m_uSize is printed for both sides.
  std::cout << args.m_strOutput << ": " << atlas.m_uSize << " x " << atlas.m_uSize << " atlas, glyphs "
            << atlas.m_uHeight << " pixels high\n";
  return 0;
}

int Effect(const SArgs& args) {
  if (args.m_positional.size() != 1 || !OnlySwitches(args, {"--dump"})) return Usage("effect wants one file");
  std::vector<uint8_t> bytes;
  if (!ReadFile(args.m_positional[0], bytes)) return 1;
  SFontEffectFile effect;
  // With --dump the input must be a binary effect file. Its text form goes to standard output
  // unless -o names a file.
  if (Has(args, "--dump")) {
    const char* pszWhy = "";
    if (!FontEffectRead(bytes.data(), bytes.size(), effect, &pszWhy))
      return Fail(args.m_positional[0] + ": not a font effect file: " + pszWhy);
    std::string strText = EffectToText(effect);
    if (args.m_strOutput.empty()) {
      std::cout << strText;
      // The status reflects whether standard output accepted the text, for example when a pipe has
      // closed.
      return std::cout.good() ? 0 : 1;
    }
    return WriteFile(args.m_strOutput, strText.data(), strText.size()) ? 0 : Fail("cannot write " + args.m_strOutput);
  }
  // Compiling needs -o because binary output is never written to standard output.
  if (args.m_strOutput.empty()) return Usage("effect wants -o EFFECT.fx");
  std::string strError;
  // The whole file is handed over as text, and the parser's error message already names the
  // failing line.
  if (!EffectFromText(std::string(bytes.begin(), bytes.end()), effect, strError))
    return Fail(args.m_positional[0] + ": " + strError);
  std::vector<uint8_t> image = FontEffectWrite(effect);
  return WriteFile(args.m_strOutput, image.data(), image.size()) ? 0 : Fail("cannot write " + args.m_strOutput);
}

int Show(const SArgs& args) {
  // show accepts no switches at all, unlike the other commands.
  if (args.m_positional.size() != 1 || args.m_strOutput.empty() || !args.m_switches.empty())
    return Usage("show wants FONT.qvf and -o ATLAS.png");
  std::vector<uint8_t> bytes;
  if (!ReadFile(args.m_positional[0], bytes)) return 1;
  SGlyphAtlas atlas;
  std::string strWhy;
  if (!QVFRead(bytes.data(), bytes.size(), atlas, &strWhy))
    return Fail(args.m_positional[0] + ": not a QVF file: " + strWhy);
  // Each 4-bit channel of A4R4G4B4 widens to 8 bits by repeating it.
  std::vector<uint8_t> rgba(atlas.m_texels.size() * 4);
  for (size_t i = 0; i < atlas.m_texels.size(); ++i) {
    uint16_t t = atlas.m_texels[i];
    // Each nibble is multiplied by 17 so that 0 maps to 0 and 15 maps to 255. For example, t =
    // 0xF84C gives R = 8·17 = 136, G = 68, B = 204 and A = 255. The nibbles are stored ARGB, high
    // to low, and are written out as RGBA bytes.
    rgba[4 * i + 0] = static_cast<uint8_t>(((t >> 8) & 0xF) * 17);
    rgba[4 * i + 1] = static_cast<uint8_t>(((t >> 4) & 0xF) * 17);
    rgba[4 * i + 2] = static_cast<uint8_t>((t & 0xF) * 17);
    rgba[4 * i + 3] = static_cast<uint8_t>(((t >> 12) & 0xF) * 17);
  }
  int iSize = static_cast<int>(atlas.m_uSize);
  // The picture is square with 4 bytes per pixel, so a row is iSize·4 bytes long.
  if (!QVWritePNG(args.m_strOutput.c_str(), iSize, iSize, rgba.data(), iSize * 4))
    return Fail("cannot write " + args.m_strOutput);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(nullptr);
  std::string strCommand = argv[1];
  // Help is checked before the arguments are split, goes to standard output and exits 0, unlike a
  // usage error.
  if (strCommand == "--help" || strCommand == "-h") {
    std::cout << kUsage;
    return 0;
  }
  SArgs args;
  // Arguments are split before the command is matched, so a dangling -o is reported even when the
  // command is unknown.
  if (!SplitArgs(argc, argv, args)) return Usage("-o wants a file name");
  if (strCommand == "atlas") return Atlas(args);
  if (strCommand == "effect") return Effect(args);
  if (strCommand == "show") return Show(args);
  return Usage(("unknown command '" + strCommand + "'").c_str());
}
