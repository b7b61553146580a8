// qvdemo: plays a demo, or renders it to files.
#include "qvcommon/Interrupt.h"
#include "qvcommon/QVCommon.h"
#include "qvdemo/shell/CommandLine.h"
#include "qvdemo/shell/Player.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// The script types register themselves while the program starts, and say so
// in the demo log, which thereby opens where the program was started. The
// log belongs in the demo's folder: its lines so far move there with it.
void MoveDemoLog(const std::string& strDemoDir) {
  if (qvcommon::QVCloseDemoLog() != 0) return;
  std::ifstream in("Demo.log", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::remove("Demo.log");
  if (chdir(strDemoDir.c_str()) != 0) return;
  std::string strLine;
  while (std::getline(text, strLine)) qvcommon::QVDemoLog("%s", strLine.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  qvcommon::QVCatchInterrupts();
  std::vector<std::string> vArgs(argv + 1, argv + argc);
  qvdemo::SCommandLine cmd;
  std::string strError;
  if (qvdemo::QVParseCommandLine(vArgs, cmd, strError)) {
    std::cerr << strError << "\nTry 'qvdemo --help' for more information.\n";
    return 2;
  }
  if (cmd.bHelp) {
    std::cout << qvdemo::QVUsage();
    return 0;
  }
  if (cmd.bVersion) {
    std::cout << "qvdemo " QV_VERSION "\n";
    return 0;
  }
  qvdemo::SPlayerSetup setup;
  setup.bWindow = cmd.bWindow;
  setup.bCapture = cmd.bCapture;
  setup.nFps = cmd.nFps;
  setup.nUntilMs = cmd.nUntilMs;
  setup.bKeepGoing = cmd.bKeepGoing;
  setup.nStartAtMs = cmd.nStartAtMs;
  setup.bWatch = cmd.bWatch;
  setup.nRerunLimitMs = cmd.nRerunLimitS * 1000;
  setup.bFrames = cmd.bFrames;
  setup.bWav = cmd.bWav;
  setup.bVideo = cmd.bVideo;
  setup.nWidth = cmd.nWidth;
  setup.nHeight = cmd.nHeight;
  setup.nSamples = cmd.nSamples;
  if (cmd.bCapture) {
    // The output folder is named from where the user stands, before the
    // player changes into the demo's folder.
    std::error_code error;
    setup.strCaptureDir = std::filesystem::absolute(cmd.strCaptureDir, error).lexically_normal().string();
    if (!cmd.strOverview.empty())
      setup.strOverview = std::filesystem::absolute(cmd.strOverview, error).lexically_normal().string();
    // No window and no sound device: everything renders off screen.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  if (!cmd.strDemoDir.empty()) {
    std::error_code error;
    if (!std::filesystem::is_directory(cmd.strDemoDir, error)) {
      std::cerr << "qvdemo: cannot change into '" << cmd.strDemoDir << "': no such folder\n";
      return 1;
    }
    std::string strAbsolute = std::filesystem::absolute(cmd.strDemoDir, error).string();
    MoveDemoLog(strAbsolute);
    if (chdir(strAbsolute.c_str()) != 0) {
      std::cerr << "qvdemo: cannot change into '" << cmd.strDemoDir << "': " << std::strerror(errno) << "\n";
      return 1;
    }
  }
  qvdemo::CPlayer player(setup);
  return player.Run();
}
