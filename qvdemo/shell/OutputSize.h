// The size the player shows or captures its picture at: the demo is made in
// 800 x 600 units, the output may be any size, and the picture is the
// largest 4:3 rectangle that fits, centred between black bars.
#pragma once

namespace qvdemo {

struct SOutputSize {
  int iWidth = 800;  // the window, screen or video frame
  int iHeight = 600;
  int iPictureWidth = 800;  // the picture within it
  int iPictureHeight = 600;
  int iPictureX = 0;  // its top left corner
  int iPictureY = 0;
  float fScale = 1.0f;  // picture size / design size (k)
  int nSamples = 1;     // samples per picture pixel along each axis

  // The device's render scale: pictures smaller than the design size are
  // drawn at the design size and averaged down when read.
  float DeviceScale() const { return fScale > 1.0f ? fScale : 1.0f; }
  // The largest side of the device's back buffer, in device pixels.
  long DeviceExtent() const;
};

// The output of iWidth x iHeight pixels (both above 0) with nSamples.
SOutputSize QVOutputSize(int iWidth, int iHeight, int nSamples = 1);

}  // namespace qvdemo
