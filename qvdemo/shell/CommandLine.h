// The player's command line: a demo folder and the options a Linux user
// expects. Without arguments the player runs as it always has: the demo in the
// working directory, full screen.
#pragma once

#include <string>
#include <vector>

namespace qvdemo {
struct SCommandLine {
  std::string strDemoDir;  // empty: the working directory
  bool bWindow = false;    // 800 x 600 window instead of full screen
  bool bCapture = false;
  std::string strCaptureDir;
  int nFps = 30;            // capture frames per second
  int nUntilMs = -1;        // capture end time, -1: none
  bool bKeepGoing = false;  // capture even when the script cannot load
  bool bFrames = false;     // capture: also PNG frames
  bool bWav = false;        // capture: also audio.wav
  bool bVideo = true;       // capture: demo.mp4
  std::string strOverview;  // capture: also a contact sheet, this PNG file
  int nStartAtMs = 0;       // the first frame shows this demo time
  bool bWatch = true;       // reload when a file of the demo is saved
  int nWidth = 0;           // --size: the window, screen or video frame; 0: not given
  int nHeight = 0;
  int nSamples = 1;       // --aa: samples per pixel along each axis
  int nRerunLimitS = 10;  // a rerun on save running longer is stopped (0: never)
  bool bHelp = false;
  bool bVersion = false;
};

// Parses argv[1..]. Returns 0, or 1 with strError set to a message for
// standard error ("qvdemo: --fps needs a number from 1 to 1000").
int QVParseCommandLine(const std::vector<std::string>& vArgs, SCommandLine& cmd, std::string& strError);

// The text of --help.
std::string QVUsage();
}  // namespace qvdemo
