// Command-line parsing in the GNU manner: long options, "--opt value" or
// "--opt=value", "--" ends the options.
#include "qvdemo/shell/CommandLine.h"

#include "platform/d3d9/d3d9.h"
#include "qvdemo/shell/OutputSize.h"

#include <cerrno>
#include <cstdlib>

namespace qvdemo {
namespace {
// Parses the whole string as a decimal number in [nMin, nMax] and leaves nOut untouched on any
// failure. strtol takes leading blanks and a sign, so " 5" and "+5" pass. "30fps" fails because
// pEnd stops at 'f'. An empty string is refused before the call, since strtol would return 0 with
// nothing consumed.
bool ToInt(const std::string& str, long nMin, long nMax, int& nOut) {
  if (str.empty()) return false;
  // strtol sets errno only on a range error, so a value left over from an earlier call would
  // reject a good number.
  errno = 0;
  char* pEnd = nullptr;
  long n = std::strtol(str.c_str(), &pEnd, 10);
  if (errno || *pEnd || n < nMin || n > nMax) return false;
  nOut = static_cast<int>(n);
  return true;
}

// The largest value a 32-bit int holds, so a time that passes the range test keeps its value
// through the cast in ToInt.
const long MAX_MS = 2147483647L;

// One option: its names; a switch sets one field of the command line, an
// option with a value hands it to pfnSetValue (false: the value is missing or
// not one it takes, and pcValueError says so). Some work only with --capture:
// of several given without it, the error names the one of the highest rank,
// of equal ranks the last.
struct SOption {
  const char* pcName;
  const char* pcShortName;  // or nullptr
  // Points at the bool a switch writes. It is null exactly where pfnSetValue is set, and Argument
  // picks its branch by pfnSetValue alone.
  bool SCommandLine::*pbSwitch;
  // --window and --fullscreen write opposite values into the same field, so whichever comes later
  // on the line wins.
  bool bSwitchTo;
  bool (*pfnSetValue)(const std::string& strValue, SCommandLine& cmd);
  const char* pcValueError;
  int iCaptureOnlyRank;  // 0: works without --capture
};

// An empty value, as from "--capture=", is refused and bCapture stays false.
bool SetCapture(const std::string& strValue, SCommandLine& cmd) {
  if (strValue.empty()) return false;
  cmd.bCapture = true;
  cmd.strCaptureDir = strValue;
  return true;
}

bool SetOverview(const std::string& strValue, SCommandLine& cmd) {
  if (strValue.empty()) return false;
  cmd.strOverview = strValue;
  return true;
}

bool SetStartAt(const std::string& strValue, SCommandLine& cmd) { return ToInt(strValue, 0, MAX_MS, cmd.nStartAtMs); }
// "--fps 0" or "--fps 1001" fails the range test, and the --fps entry's message is reported.
bool SetFps(const std::string& strValue, SCommandLine& cmd) { return ToInt(strValue, 1, 1000, cmd.nFps); }
bool SetUntil(const std::string& strValue, SCommandLine& cmd) { return ToInt(strValue, 0, MAX_MS, cmd.nUntilMs); }
bool SetSamples(const std::string& strValue, SCommandLine& cmd) { return ToInt(strValue, 1, 4, cmd.nSamples); }

// WIDTHxHEIGHT in digits. Zero and sizes beyond the device are taken here
// and refused by the checks after the last argument, which say why.
bool SetSize(const std::string& strValue, SCommandLine& cmd) {
  // Splits at the first x of either case: "1920X1080" gives "1920" and "1080". "1x2x3" gives the
  // height "2x3", which the digit test rejects.
  const size_t nX = strValue.find_first_of("xX");
  if (nX == std::string::npos) return false;
  const std::string strWidth = strValue.substr(0, nX), strHeight = strValue.substr(nX + 1);
  // The digit-only test refuses what ToInt would let through, such as "+800x600" or "800x 600".
  for (const std::string& str : {strWidth, strHeight})
    if (str.empty() || str.find_first_not_of("0123456789") != std::string::npos) return false;
  return ToInt(strWidth, 0, 2147483647L, cmd.nWidth) && ToInt(strHeight, 0, 2147483647L, cmd.nHeight);
}

bool SetRerunLimit(const std::string& strValue, SCommandLine& cmd) {
  return ToInt(strValue, 0, 86400, cmd.nRerunLimitS);
}

// Ranks decide which capture-only option is named: --fps 3, --until 2, the others 1. So "--frames
// --fps 25" without --capture reports --fps.
const SOption OPTIONS[] = {
    {"--help", "-h", &SCommandLine::bHelp, true, nullptr, nullptr, 0},
    {"--version", nullptr, &SCommandLine::bVersion, true, nullptr, nullptr, 0},
    {"--window", nullptr, &SCommandLine::bWindow, true, nullptr, nullptr, 0},
    {"--fullscreen", nullptr, &SCommandLine::bWindow, false, nullptr, nullptr, 0},
    {"--capture", nullptr, nullptr, false, SetCapture, "qvdemo: --capture needs an output folder", 0},
    {"--frames", nullptr, &SCommandLine::bFrames, true, nullptr, nullptr, 1},
    {"--wav", nullptr, &SCommandLine::bWav, true, nullptr, nullptr, 1},
    {"--no-video", nullptr, &SCommandLine::bVideo, false, nullptr, nullptr, 1},
    {"--overview", nullptr, nullptr, false, SetOverview, "qvdemo: --overview needs a file name", 1},
    {"--no-watch", nullptr, &SCommandLine::bWatch, false, nullptr, nullptr, 0},
    {"--rerun-limit", nullptr, nullptr, false, SetRerunLimit,
     "qvdemo: --rerun-limit needs a number of seconds from 0 to 86400", 0},
    {"--start-at", nullptr, nullptr, false, SetStartAt, "qvdemo: --start-at needs a time in milliseconds", 0},
    {"--fps", nullptr, nullptr, false, SetFps, "qvdemo: --fps needs a number from 1 to 1000", 3},
    {"--until", nullptr, nullptr, false, SetUntil, "qvdemo: --until needs a time in milliseconds", 2},
    {"--keep-going", nullptr, &SCommandLine::bKeepGoing, true, nullptr, nullptr, 1},
    {"--size", nullptr, nullptr, false, SetSize, "qvdemo: --size needs a size WIDTHxHEIGHT, such as 1920x1080", 0},
    {"--aa", nullptr, nullptr, false, SetSamples, "qvdemo: --aa needs a number from 1 to 4", 0},
};

// Linear search that returns the first entry whose long or short name equals strName, or null for
// an unknown name.
const SOption* FindOption(const std::string& strName) {
  for (const SOption& option : OPTIONS)
    if (strName == option.pcName || (option.pcShortName && strName == option.pcShortName)) return &option;
  return nullptr;
}

// The parse in progress: the arguments, where it stands, and what the checks
// after the last argument need.
class CParse {
 public:
  // Keeps references to all three, so they must outlive the CParse. Run writes its results
  // straight through them.
  CParse(const std::vector<std::string>& vArgs, SCommandLine& cmd, std::string& strError)
      : m_vArgs(vArgs), m_Cmd(cmd), m_strError(strError) {}

  int Run() {
    // Resets to the defaults first, so a reused SCommandLine keeps nothing from an earlier parse,
    // even when this one fails partway.
    m_Cmd = SCommandLine();
    // m_nAt is a member because Argument moves it past a value it takes from the next argument.
    for (m_nAt = 0; m_nAt < m_vArgs.size(); ++m_nAt)
      if (!Argument(m_vArgs[m_nAt])) return 1;
    return Check() ? 0 : 1;
  }

 private:
  bool Argument(const std::string& strArg) {
    // After "--", and for "-" alone or any word not starting with '-', the argument is positional.
    if (m_bOptionsEnd || strArg.size() < 2 || strArg[0] != '-') {
      m_vPositional.push_back(strArg);
      return true;
    }
    if (strArg == "--") {
      m_bOptionsEnd = true;
      return true;
    }
    // "--name=value" gives the value in the same argument.
    std::string strName = strArg;
    std::string strValue;
    bool bHasValue = false;
    const size_t nEq = strArg.find('=');
    // Only a long option splits at '=', so "-h=1" is looked up whole and is unrecognized.
    // "--fps=25" gives the name "--fps" and the value "25". "--fps=" gives an empty value that
    // still counts as given.
    if (strArg.rfind("--", 0) == 0 && nEq != std::string::npos) {
      strName = strArg.substr(0, nEq);
      strValue = strArg.substr(nEq + 1);
      bHasValue = true;
    }
    const SOption* pOption = FindOption(strName);
    if (!pOption) return Fail("qvdemo: unrecognized option '" + strArg + "'");
    if (!pOption->pfnSetValue) {
      if (bHasValue) return Fail("qvdemo: option '" + strName + "' doesn't allow an argument");
      m_Cmd.*pOption->pbSwitch = pOption->bSwitchTo;
    } else {
      // A value joined with '=' is never replaced. Otherwise the next argument is taken whatever
      // it looks like: "--capture --frames" makes "--frames" the output folder.
      if (!bHasValue && m_nAt + 1 < m_vArgs.size()) {
        strValue = m_vArgs[++m_nAt];
        bHasValue = true;
      }
      // With no argument left, as for a trailing "--fps", the option's own message is reported.
      if (!bHasValue || !pOption->pfnSetValue(strValue, m_Cmd)) return Fail(pOption->pcValueError);
      // Records that --size was given so that CheckSize runs. nWidth cannot show this, because
      // "0x600" also stores 0.
      if (pOption->pfnSetValue == SetSize) m_bSizeGiven = true;
    }
    // Keeps the highest-ranked capture-only option seen. The ">=" lets a later option of equal
    // rank replace an earlier one.
    if (pOption->iCaptureOnlyRank > 0 && pOption->iCaptureOnlyRank >= m_iCaptureOnlyRank) {
      m_pcCaptureOnly = pOption->pcName;
      m_iCaptureOnlyRank = pOption->iCaptureOnlyRank;
    }
    return true;
  }

  // What no single option can see: --help and --version stop here.
  bool Check() {
    // Help and version skip every check, so "--help --frames" succeeds without --capture.
    if (m_Cmd.bHelp || m_Cmd.bVersion) return true;
    if (m_pcCaptureOnly && !m_Cmd.bCapture)
      return Fail(std::string("qvdemo: ") + m_pcCaptureOnly + " works only with --capture");
    // bVideo is cleared only by --no-video, which needs --capture, so this test matters for
    // captures alone.
    if (!m_Cmd.bVideo && !m_Cmd.bFrames && !m_Cmd.bWav)
      return Fail("qvdemo: --no-video needs --frames or --wav, or the capture writes nothing");
    if (!CheckSize()) return false;
    // The message quotes the second positional. Only one demo folder is ever kept.
    if (m_vPositional.size() > 1) return Fail("qvdemo: more than one demo folder given ('" + m_vPositional[1] + "')");
    if (!m_vPositional.empty()) m_Cmd.strDemoDir = m_vPositional[0];
    return true;
  }

  bool CheckSize() {
    if (!m_bSizeGiven) return true;
    // Built from the stored numbers, so a typed "000x600" is reported as "0x600".
    const std::string strSize = std::to_string(m_Cmd.nWidth) + "x" + std::to_string(m_Cmd.nHeight);
    if (m_Cmd.nWidth == 0 || m_Cmd.nHeight == 0)
      return Fail("qvdemo: --size " + strSize + " has no pixels: width and height must be at least 1");
    // Width and height are each compared with the limit, then the device extent QVOutputSize
    // computes with the --aa samples. With --aa, that extent can exceed the limit when neither
    // side does, and the message then names the --aa value.
    const long nLimit = static_cast<long>(kQVMaxDeviceSurfaceSize);
    if (m_Cmd.nWidth > nLimit || m_Cmd.nHeight > nLimit ||
        QVOutputSize(m_Cmd.nWidth, m_Cmd.nHeight, m_Cmd.nSamples).DeviceExtent() > nLimit) {
      std::string strWith = m_Cmd.nSamples > 1 ? " with --aa " + std::to_string(m_Cmd.nSamples) : std::string();
      return Fail("qvdemo: --size " + strSize + strWith + " is larger than the device allows (" +
                  std::to_string(nLimit) + " pixels a side)");
    }
    // The video's colour planes are half as wide and high as its picture.
    if (m_Cmd.bCapture && m_Cmd.bVideo && (m_Cmd.nWidth % 2 || m_Cmd.nHeight % 2))
      return Fail("qvdemo: --size " + strSize + " cannot be a video: its width and height must be even");
    return true;
  }

  // Stores the message and returns false, so a caller can end with "return Fail(...)".
  bool Fail(const std::string& strError) {
    m_strError = strError;
    return false;
  }

  const std::vector<std::string>& m_vArgs;
  SCommandLine& m_Cmd;
  std::string& m_strError;
  size_t m_nAt = 0;
  bool m_bOptionsEnd = false;
  // Words that are not options, in the order given. Check keeps the first as the demo folder.
  std::vector<std::string> m_vPositional;
  // The option Check names when --capture is missing.
  const char* m_pcCaptureOnly = nullptr;
  int m_iCaptureOnlyRank = 0;
  bool m_bSizeGiven = false;
};
}  // namespace

std::string QVUsage() {
  return "Usage: qvdemo [OPTION]... [DEMODIR]\n"
         "Play the demo in DEMODIR (default: the working directory): its script.q3,\n"
         "music and pictures. Logs (Demo.log, DizizeDa.log) are written there too.\n"
         "\n"
         "      --window          play in an 800 x 600 window\n"
         "      --fullscreen      play full screen (the default), at the screen's own\n"
         "                        resolution unless --size is given\n"
         "      --size WxH        the window, screen or video frame is W x H pixels:\n"
         "                        the demo's 4:3 picture is drawn at that resolution,\n"
         "                        as large as fits, centred between black bars\n"
         "                        (a window and a capture are 800x600 without it)\n"
         "      --aa N            anti-aliasing: N x N samples per pixel (1 to 4)\n"
         "      --start-at MS     start at demo time MS (music and timeline there)\n"
         "      --no-watch        do not reload when script.q3 or a file it loaded\n"
         "                        is saved\n"
         "      --rerun-limit S   stop a rerun on save whose script runs longer than\n"
         "                        S seconds (default 10, 0: no limit); the demo\n"
         "                        plays on as it was\n"
         "      --capture OUTDIR  render without a window or sound device into\n"
         "                        OUTDIR/demo.mp4 (H.264 video, AAC audio)\n"
         "      --fps N           capture N frames per second (default 30)\n"
         "      --until MS        end the capture at demo time MS\n"
         "      --keep-going      capture even when script.q3 is missing, does not\n"
         "                        compile or stops with an error while it loads\n"
         "                        (without it such a capture fails with status 1)\n"
         "      --frames          capture also OUTDIR/frame-000000.png ...\n"
         "      --wav             capture also OUTDIR/audio.wav\n"
         "      --no-video        capture without demo.mp4 (with --frames or --wav)\n"
         "      --overview FILE   capture also a contact sheet: a frame every 4 s,\n"
         "                        its time under it, as the PNG file FILE\n"
         "      --help            display this help and exit\n"
         "      --version         output version information and exit\n"
         "\n"
         "Keys: Escape ends the demo, Tab shows the console, F1 switches it between\n"
         "command and editor mode (datascript.q3), F2 saves, F5 restarts the demo\n"
         "from datascript.q3, F3 shows the statistics line. With the console closed,\n"
         "Left and Right seek 5 s back and forth, Page Up and Page Down 30 s, Space\n"
         "pauses and resumes; Up and Down in the console recall earlier lines.\n";
}

// Returns 0 also for --help and --version. The caller tells them apart by bHelp and bVersion.
int QVParseCommandLine(const std::vector<std::string>& vArgs, SCommandLine& cmd, std::string& strError) {
  return CParse(vArgs, cmd, strError).Run();
}
}  // namespace qvdemo
