// Reads back a video file: its tracks, frame count and length, and its first
// picture, for the tests and tools that check what a capture wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SVideoInfo {
  int iWidth = 0;
  int iHeight = 0;
  int nVideoFrames = 0;        // pictures in the video track
  double dVideoSeconds = 0.0;  // from the first picture's start to the last one's end
  std::string strVideoCodec;   // as libavcodec names it ("h264")
  bool bAudio = false;
  double dAudioSeconds = 0.0;  // from the first picture's start to the sound's end
  std::string strAudioCodec;
};

// Fills info and, when asked, the first picture as R, G, B, A bytes (top row
// first). false, with strError, when the file cannot be read.
bool QVReadVideo(const std::string& strPath, SVideoInfo& info, std::vector<uint32_t>* pvFirstFrame,
                 std::string& strError);
