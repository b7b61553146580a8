// Where the 4:3 picture lies in an output of any size.
#include "qvdemo/shell/OutputSize.h"

#include <algorithm>
#include <cmath>

namespace qvdemo {

namespace {
const int DESIGN_WIDTH = 800;
const int DESIGN_HEIGHT = 600;
}  // namespace

long SOutputSize::DeviceExtent() const {
  // As the device rounds: samples x round(side x scale).
  const double dScale = DeviceScale();
  return nSamples * std::max(std::lround(DESIGN_WIDTH * dScale), std::lround(DESIGN_HEIGHT * dScale));
}

SOutputSize QVOutputSize(int iWidth, int iHeight, int nSamples) {
  SOutputSize size;
  size.iWidth = iWidth;
  size.iHeight = iHeight;
  size.nSamples = nSamples;
  const double dScale =
      std::min(static_cast<double>(iWidth) / DESIGN_WIDTH, static_cast<double>(iHeight) / DESIGN_HEIGHT);
  size.fScale = static_cast<float>(dScale);
  size.iPictureWidth = std::clamp(static_cast<int>(std::lround(DESIGN_WIDTH * dScale)), 1, iWidth);
  size.iPictureHeight = std::clamp(static_cast<int>(std::lround(DESIGN_HEIGHT * dScale)), 1, iHeight);
  size.iPictureX = (iWidth - size.iPictureWidth) / 2;
  size.iPictureY = (iHeight - size.iPictureHeight) / 2;
  return size;
}

}  // namespace qvdemo
