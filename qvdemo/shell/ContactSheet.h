// The overview of a captured demo: small copies of frames laid out in rows,
// each with its demo time written under it, saved as one PNG picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvdemo {

class CContactSheet {
 public:
  static constexpr int kScale = 4;    // a copy is a quarter of the frame's width and height
  static constexpr int kColumns = 4;  // copies in a row
  static constexpr int kMargin = 8;
  static constexpr int kLabel = 20;  // height of the strip with the time

  // Adds a copy of a frame (R, G, B, A bytes, top row first) shown at iTimeMs.
  void Add(int iTimeMs, const std::vector<uint32_t>& vPixels, int iWidth, int iHeight);
  int Count() const { return static_cast<int>(m_vCells.size()); }
  // The sheet's pixels (R, G, B, A bytes); its size goes to the arguments.
  std::vector<uint32_t> Compose(int& iWidth, int& iHeight) const;
  bool Write(const std::string& strPath) const;

  // "m:ss" for a time in milliseconds.
  static std::string TimeText(int iTimeMs);

 private:
  struct SCell {
    int iTimeMs;
    std::vector<uint32_t> vPixels;
  };
  void DrawText(std::vector<uint32_t>& vSheet, int iSheetWidth, int x, int y, const std::string& strText) const;

  std::vector<SCell> m_vCells;
  int m_iCellWidth = 0;
  int m_iCellHeight = 0;
};

}  // namespace qvdemo
