// Rows of text for the "font" and "text" objects.
#include "qvdemo/objects/font/Text.h"

#include "qvcommon/QVCommon.h"

#include <cstring>
#include <new>

using namespace qvcommon;

// Starts with one empty row, so row 0 can be filled before any SetRows.
CText::CText() : m_rows(1, Row{}) {}

CText::~CText() = default;

int CText::SetRows(int n) {
  if (n < 0) {
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    QVSetAdditionalErrorInformation("ERROR: CText::SetRows: %d rows asked for.", n);
    return 1;
  }
  // The new rows are built aside and swapped in, so on bad_alloc the old rows and their text stay
  // as they were.
  try {
    std::vector<Row> rows(static_cast<size_t>(n), Row{});
    m_rows.swap(rows);
  } catch (const std::bad_alloc&) {
    QVSetLastError(QV_ERR_OUT_OF_MEMORY);
    _QVSetErrorPos("Text", __LINE__);
    return 1;
  }
  return 0;
}

int CText::FillColumn(int row, const char* text) {
  // The unsigned cast turns a negative row into a huge value, so one comparison rejects both ends.
  if (static_cast<unsigned>(row) >= m_rows.size()) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation(
        "ERROR: CText::FillColumn failed. Could not fill row %d. Only %d rows available. %s(%d)", row, RowCount(),
        "Text", 58);
    return 1;
  }
  Row& target = m_rows[row];
  // A null text empties the row. Longer text is cut at 79 characters, so the terminator always
  // fits.
  size_t n = text ? strnlen(text, ROW_SIZE - 1) : 0;
  std::memcpy(target.data(), text ? text : "", n);
  target[n] = 0;
  return 0;
}

int CText::Clear(void*) {
  // Only the first byte of each row is cleared; the rest is left in place and ignored.
  for (Row& row : m_rows) row[0] = 0;
  return 0;
}
