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
         "      --start-at MS     start at demo time MS (music and timeline there)\n"
         "      --no-watch        do not reload when script.q3 or a file it loaded\n"
         "                        is saved\n"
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

int QVParseCommandLine(const std::vector<std::string>& vArgs, SCommandLine& cmd, std::string& strError) {
  cmd = SCommandLine();
  bool bFps = false, bUntil = false, bOptionsEnd = false;
  const char* pcCaptureOnly = nullptr;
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
    } else if (strArg == "--frames" || strArg == "--wav") {
      if (!NoValue()) return 1;
      (strArg == "--frames" ? cmd.bFrames : cmd.bWav) = true;
      pcCaptureOnly = strArg == "--frames" ? "--frames" : "--wav";
    } else if (strArg == "--no-video") {
      if (!NoValue()) return 1;
      cmd.bVideo = false;
      pcCaptureOnly = "--no-video";
    } else if (strArg == "--overview") {
      if (!TakeValue() || strValue.empty()) {
        strError = "qvdemo: --overview needs a file name";
        return 1;
      }
      cmd.strOverview = strValue;
      pcCaptureOnly = "--overview";
    } else if (strArg == "--no-watch") {
      if (!NoValue()) return 1;
      cmd.bWatch = false;
    } else if (strArg == "--start-at") {
      if (!TakeValue() || !ToInt(strValue, 0, 2147483647L, cmd.nStartAtMs)) {
        strError = "qvdemo: --start-at needs a time in milliseconds";
        return 1;
      }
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
      cmd.bKeepGoing = true;
      pcCaptureOnly = "--keep-going";
    } else {
      strError = "qvdemo: unrecognized option '" + vArgs[i] + "'";
      return 1;
    }
  }
  if (cmd.bHelp || cmd.bVersion) return 0;
  if (bUntil) pcCaptureOnly = "--until";
  if (bFps) pcCaptureOnly = "--fps";
  if (pcCaptureOnly && !cmd.bCapture) {
    strError = std::string("qvdemo: ") + pcCaptureOnly + " works only with --capture";
    return 1;
  }
  if (!cmd.bVideo && !cmd.bFrames && !cmd.bWav) {
    strError = "qvdemo: --no-video needs --frames or --wav, or the capture writes nothing";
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
