// CText: rows of text with colour and placement values, printed by the "font"
// object and kept by the "text" object.
#pragma once

#include "qvcommon/Class.h"

#include <array>
#include <vector>

// Derives from CClass so that a scheduled "clear" can call it on the
// timeline.
class CText : public qvcommon::CClass {
 public:
  // Rows are 80 bytes: at most 79 characters and the terminator.
  static constexpr int ROW_SIZE = 80;
  typedef std::array<char, ROW_SIZE> Row;

  CText();
  virtual ~CText();

  // Drops all rows and makes n empty ones; 0, or 1 with last error 17 for a
  // negative n and 5 when the rows cannot be allocated (the rows then stay).
  int SetRows(int n);
  // Copies the text, cut to 79 characters, into the row; 0, or 1 with the
  // last error when there is no such row.
  int FillColumn(int row, const char* text);
  // Empties every row, keeping their number. The timeline may call it; the
  // parameter is not used.
  int Clear(void* = nullptr);

  int RowCount() const { return static_cast<int>(m_rows.size()); }
  const char* GetRow(int row) const { return m_rows[row].data(); }
  const std::vector<Row>& Rows() const { return m_rows; }

  // Colours 0...255: start ("r1" ...) and end ("r2" ...), position and
  // rotation, the script's data members.
  int m_iR1 = 0, m_iG1 = 0, m_iB1 = 0, m_iA1 = 0;
  int m_iR2 = 255, m_iG2 = 255, m_iB2 = 255, m_iA2 = 255;
  float m_fX = 0, m_fY = 0;
  int m_iRot = 0;

 private:
  std::vector<Row> m_rows;
};
