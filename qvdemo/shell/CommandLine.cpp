// Command-line parsing in the GNU manner: long options, "--opt value" or
// "--opt=value", "--" ends the options.
#include "qvdemo/shell/CommandLine.h"

#include <cerrno>
#include <cstdlib>

namespace qvdemo {
namespace {
bool ToInt(const std::string& str, long nMin, long nMax, int& nOut) {
  if (str.empty()) return false;
  errno = 0;
  char* pEnd = nullptr;
  long n = std::strtol(str.c_str(), &pEnd, 10);
  if (errno || *pEnd || n < nMin || n > nMax) return false;
  nOut = static_cast<int>(n);
  return true;
}
}  // namespace

std::string QVUsage() {
  return "Usage: qvdemo [OPTION]... [DEMODIR]\n"
         "Play the demo in DEMODIR (default: the working directory): its script.q3,\n"
         "music and pictures. Logs (Demo.log, DizizeDa.log) are written there too.\n"
         "\n"
         "      --window          play in an 800 x 600 window\n"
         "      --fullscreen      play full screen (the default)\n"
         "      --capture OUTDIR  render without a window or sound device into\n"
         "                        OUTDIR/frame-000000.png ..., OUTDIR/audio.wav and,\n"
         "                        when ffmpeg is installed, OUTDIR/demo.mp4\n"
         "      --fps N           capture N frames per second (default 30)\n"
         "      --until MS        end the capture at demo time MS\n"
         "      --keep-going      capture even when script.q3 is missing, does not\n"
         "                        compile or stops with an error while it loads\n"
         "                        (without it such a capture fails with status 1)\n"
         "      --help            display this help and exit\n"
         "      --version         output version information and exit\n"
         "\n"
         "Keys: Escape ends the demo, Tab shows the console, F1 switches it between\n"
         "command and editor mode (datascript.q3), F2 saves, F5 restarts the demo\n"
         "from datascript.q3, F3 shows the statistics line.\n";
}

int QVParseCommandLine(const std::vector<std::string>& vArgs, SCommandLine& cmd, std::string& strError) {
  cmd = SCommandLine();
  bool bFps = false, bUntil = false, bKeepGoing = false, bOptionsEnd = false;
  std::vector<std::string> vPositional;
  for (size_t i = 0; i < vArgs.size(); ++i) {
    std::string strArg = vArgs[i];
    if (bOptionsEnd || strArg.size() < 2 || strArg[0] != '-') {
      vPositional.push_back(strArg);
      continue;
    }
    if (strArg == "--") {
      bOptionsEnd = true;
      continue;
    }
    std::string strValue;
    bool bHasValue = false;
    size_t nEq = strArg.find('=');
    if (strArg.rfind("--", 0) == 0 && nEq != std::string::npos) {
      strValue = strArg.substr(nEq + 1);
      strArg = strArg.substr(0, nEq);
      bHasValue = true;
    }
    auto TakeValue = [&]() {
      if (bHasValue) return true;
      if (i + 1 >= vArgs.size()) return false;
      strValue = vArgs[++i];
      return true;
    };
    auto NoValue = [&]() {
      if (bHasValue) strError = "qvdemo: option '" + strArg + "' doesn't allow an argument";
      return !bHasValue;
    };
    if (strArg == "--help" || strArg == "-h") {
      if (!NoValue()) return 1;
      cmd.bHelp = true;
    } else if (strArg == "--version") {
      if (!NoValue()) return 1;
      cmd.bVersion = true;
    } else if (strArg == "--window") {
      if (!NoValue()) return 1;
      cmd.bWindow = true;
    } else if (strArg == "--fullscreen") {
      if (!NoValue()) return 1;
      cmd.bWindow = false;
    } else if (strArg == "--capture") {
      if (!TakeValue() || strValue.empty()) {
        strError = "qvdemo: --capture needs an output folder";
        return 1;
      }
      cmd.bCapture = true;
      cmd.strCaptureDir = strValue;
    } else if (strArg == "--fps") {
      if (!TakeValue() || !ToInt(strValue, 1, 1000, cmd.nFps)) {
        strError = "qvdemo: --fps needs a number from 1 to 1000";
        return 1;
      }
      bFps = true;
    } else if (strArg == "--until") {
      if (!TakeValue() || !ToInt(strValue, 0, 2147483647L, cmd.nUntilMs)) {
        strError = "qvdemo: --until needs a time in milliseconds";
        return 1;
      }
      bUntil = true;
    } else if (strArg == "--keep-going") {
      if (!NoValue()) return 1;
      cmd.bKeepGoing = bKeepGoing = true;
    } else {
      strError = "qvdemo: unrecognized option '" + vArgs[i] + "'";
      return 1;
    }
  }
  if (cmd.bHelp || cmd.bVersion) return 0;
  if ((bFps || bUntil || bKeepGoing) && !cmd.bCapture) {
    strError = std::string("qvdemo: ") +
               (bFps     ? "--fps"
                : bUntil ? "--until"
                         : "--keep-going") +
               " works only with --capture";
    return 1;
  }
  if (vPositional.size() > 1) {
    strError = "qvdemo: more than one demo folder given ('" + vPositional[1] + "')";
    return 1;
  }
  if (!vPositional.empty()) cmd.strDemoDir = vPositional[0];
  return 0;
}
}  // namespace qvdemo
