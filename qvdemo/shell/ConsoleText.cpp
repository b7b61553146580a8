// The console's text model: editing keys, command entry, messages and the
// edit file.
#include "qvdemo/shell/ConsoleText.h"

#include "qvcommon/QVCommon.h"
#include "qvcommon/RegularFile.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace qvdemo {
namespace {
// Virtual-key codes of the keys the console knows.
constexpr unsigned KEY_TAB = 0x09;
// Windows virtual-key codes as WM_KEYDOWN passes them in wParam.
constexpr unsigned KEY_PRIOR = 0x21;
constexpr unsigned KEY_NEXT = 0x22;
constexpr unsigned KEY_END = 0x23;
constexpr unsigned KEY_HOME = 0x24;
constexpr unsigned KEY_LEFT = 0x25;
constexpr unsigned KEY_UP = 0x26;
constexpr unsigned KEY_RIGHT = 0x27;
constexpr unsigned KEY_DOWN = 0x28;
constexpr unsigned KEY_DELETE = 0x2E;
constexpr unsigned KEY_F1 = 0x70;
constexpr unsigned KEY_F2 = 0x71;
constexpr unsigned KEY_F5 = 0x74;

// Character codes as WM_CHAR passes them.
constexpr unsigned CHAR_BACKSPACE = 8;
constexpr unsigned CHAR_RETURN = 13;

// Printable ASCII, 32 to 126. Tab, carriage return and bytes of 127 and above are excluded.
bool IsPrintable(unsigned c) { return c >= 32 && c < 127; }
}  // namespace

CConsoleText::CConsoleText() {
  // Print drops entries from the front and appends at the back, so the blank entries are pushed
  // out as messages arrive, newest last.
  ResetToCommandLines();
  m_vMessages.assign(START_MESSAGES, std::string());
}

// Fills the view with empty lines and puts the cursor on the bottom one, so typing happens at the
// bottom and each Return moves earlier lines up.
void CConsoleText::ResetToCommandLines() {
  m_vLines.assign(VISIBLE_ROWS, std::string());
  m_nLine = VISIBLE_ROWS - 1;
  m_nRow = VISIBLE_ROWS - 1;
  m_nColumn = 0;
  m_nScroll = 0;
}

void CConsoleText::Print(const char* pcText) {
  // Only the oldest entry is dropped, even when this text appends several.
  if (!m_vMessages.empty()) m_vMessages.erase(m_vMessages.begin());
  std::string str = pcText ? pcText : "";
  // A message with line breaks gets a line per break, so that no two
  // messages are drawn over each other.
  size_t nStart = 0;
  // "a\nb" gives "a" and "b". "a\n" gives "a" and an empty entry, and an empty or null text gives
  // one empty entry. Each piece is cut into LINE_CHARS-long chunks.
  do {
    size_t nEnd = str.find('\n', nStart);
    std::string strPart = str.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
    size_t nAt = 0;
    do {
      m_vMessages.push_back(strPart.substr(nAt, LINE_CHARS));
      nAt += LINE_CHARS;
    } while (nAt < strPart.size());
    nStart = nEnd == std::string::npos ? std::string::npos : nEnd + 1;
  } while (nStart != std::string::npos);
}

bool CConsoleText::TakeCommand(std::string& strCommand) {
  // A one-shot flag: each Return hands its line over exactly once.
  if (!m_bRun) return false;
  m_bRun = false;
  strCommand = m_strLastCommand;
  return true;
}

void CConsoleText::OnChar(unsigned nChar) {
  // Typing is ignored while the console is hidden.
  if (!m_bShown) return;
  std::string& strLine = m_vLines[m_nLine];
  if (nChar == CHAR_BACKSPACE)
    Backspace();
  else if (nChar == CHAR_RETURN)
    Return();
  else if (IsPrintable(nChar)) {
    // A full line drops further characters; it does not wrap.
    if (static_cast<int>(strLine.size()) < LINE_CHARS) {
      strLine.insert(strLine.begin() + m_nColumn, static_cast<char>(nChar));
      ++m_nColumn;
    }
  }
}

void CConsoleText::Backspace() {
  std::string& strLine = m_vLines[m_nLine];
  if (m_nColumn > 0) {
    strLine.erase(static_cast<size_t>(m_nColumn - 1), 1);
    --m_nColumn;
    return;
  }
  // Only in the editor, at column 0 of an empty line, with another line left, does Backspace
  // delete the line itself.
  if (!m_bEditor || !strLine.empty() || m_vLines.size() < 2) return;
  m_vLines.erase(m_vLines.begin() + m_nLine);
  // Deleting the first line leaves the cursor at index 0, which is now the line that followed.
  if (m_nLine == 0) return;
  --m_nLine;
  // Moves the cursor's row up, or scrolls up when it is already on the top row, so it stays in
  // view.
  if (m_nRow > 0)
    --m_nRow;
  else if (m_nScroll > 0)
    --m_nScroll;
  m_nColumn = static_cast<int>(m_vLines[m_nLine].size());
}

void CConsoleText::Return() {
  if (m_bEditor) {
    // Splits at the cursor: the text after it becomes a new line below, with the cursor at its
    // start. The view scrolls when the cursor was on the bottom row.
    std::string strRest = m_vLines[m_nLine].substr(static_cast<size_t>(m_nColumn));
    m_vLines[m_nLine].resize(static_cast<size_t>(m_nColumn));
    m_vLines.insert(m_vLines.begin() + m_nLine + 1, strRest);
    ++m_nLine;
    m_nColumn = 0;
    if (m_nRow < VISIBLE_ROWS - 1)
      ++m_nRow;
    else
      ++m_nScroll;
    return;
  }
  // Dropping the top line and appending an empty one keeps the line count. The entered line stays
  // where it was as history.
  m_vLines.erase(m_vLines.begin());
  m_nLine = static_cast<int>(m_vLines.size()) - 1;
  m_strLastCommand = m_vLines[m_nLine];
  // The history line is cut to the line's capacity.
  m_vLines[m_nLine] = (std::string(PROMPT) + m_strLastCommand).substr(0, LINE_CHARS);
  m_vLines.emplace_back();
  m_nLine = static_cast<int>(m_vLines.size()) - 1;
  m_nColumn = 0;
  m_bRun = true;
  // An empty line runs too, but is not worth recalling.
  if (!m_strLastCommand.empty()) {
    if (m_vRecall.size() == RECALL_LINES) m_vRecall.erase(m_vRecall.begin());
    m_vRecall.push_back(m_strLastCommand);
  }
  // An index equal to the list's size means "past the newest", where the unsent draft lives.
  m_nRecalled = m_vRecall.size();
}

// With recall list ["a","b"] and index 2: Up saves the draft and shows "b", Up again shows "a",
// then Down "b" and Down the draft. Each press puts the cursor at the end of the line.
void CConsoleText::Recall(int iStep) {
  if (m_vRecall.empty()) return;
  if (iStep < 0 && m_nRecalled == 0) return;
  if (iStep > 0 && m_nRecalled >= m_vRecall.size()) return;
  std::string& strLine = m_vLines[m_nLine];
  // Saves the text being typed when first leaving the draft position, so going Down past the
  // newest brings it back.
  if (m_nRecalled == m_vRecall.size()) m_strDraft = strLine;
  m_nRecalled = iStep < 0 ? m_nRecalled - 1 : m_nRecalled + 1;
  strLine = m_nRecalled < m_vRecall.size() ? m_vRecall[m_nRecalled] : m_strDraft;
  m_nColumn = static_cast<int>(strLine.size());
}

void CConsoleText::LineUp() {
  // Moves within the view, or scrolls up. At row 0 with scroll 0 nothing moves.
  if (m_nLine == 0) return;
  if (m_nRow > 0)
    --m_nRow;
  else if (m_nScroll > 0)
    --m_nScroll;
  else
    return;
  --m_nLine;
  // Clamps the column to the new line's length.
  m_nColumn = std::min(m_nColumn, static_cast<int>(m_vLines[m_nLine].size()));
}

void CConsoleText::LineDown() {
  // Nothing moves when there is no line below.
  if (m_nLine + 1 >= static_cast<int>(m_vLines.size())) return;
  bool bScrolled = false;
  if (m_nRow < VISIBLE_ROWS - 1)
    ++m_nRow;
  else {
    ++m_nScroll;
    bScrolled = true;
  }
  ++m_nLine;
  int nLength = static_cast<int>(m_vLines[m_nLine].size());
  if (m_nColumn > nLength) m_nColumn = bScrolled ? nLength : std::max(nLength - 1, 0);
}

CConsoleText::eAction CConsoleText::OnKeyDown(unsigned nKey) {
  if (m_bEditor) {
    std::string& strLine = m_vLines[m_nLine];
    int nLength = static_cast<int>(strLine.size());
    switch (nKey) {
      case KEY_PRIOR:
        // Page Up and Page Down take five single steps, each stopping at the first or last line.
        for (int i = 0; i < 5; ++i) LineUp();
        break;
      case KEY_NEXT:
        for (int i = 0; i < 5; ++i) LineDown();
        break;
      case KEY_END:
        m_nColumn = nLength;
        break;
      case KEY_HOME:
        m_nColumn = 0;
        break;
      case KEY_LEFT:
        m_nColumn = std::max(m_nColumn - 1, 0);
        break;
      case KEY_RIGHT:
        m_nColumn = std::min(m_nColumn + 1, nLength);
        break;
      case KEY_UP:
        LineUp();
        break;
      case KEY_DOWN:
        LineDown();
        break;
      case KEY_DELETE:
        // Deletes the character under the cursor. At the end of the line nothing happens.
        if (m_nColumn < nLength) strLine.erase(static_cast<size_t>(m_nColumn), 1);
        break;
      case KEY_F2:
        WriteEditFile();
        break;
      default:
        break;
    }
  } else if (m_bShown && (nKey == KEY_UP || nKey == KEY_DOWN)) {
    Recall(nKey == KEY_UP ? -1 : 1);
  }
  // These keys act in both modes and whether or not the console is shown: F1 switches mode even
  // while it is hidden.
  switch (nKey) {
    case KEY_F1:
      if (m_bEditor)
        LeaveEditor();
      else
        EnterEditor();
      break;
    case KEY_TAB:
      m_bShown = !m_bShown;
      if (m_bShown) Print("Q3 runtime interpreter v0.02a");
      break;
    case KEY_F5:
      return ACTION_START;
    default:
      break;
  }
  return ACTION_NONE;
}

void CConsoleText::EnterEditor() {
  m_bEditor = true;
  Print("Switching to editor mode...");
  ReadEditFile();
}

void CConsoleText::LeaveEditor() {
  m_bEditor = false;
  Print("Switching to commandprompt mode..");
  // Leaving the editor drops its text unsaved, and command mode starts with empty lines.
  ResetToCommandLines();
}

void CConsoleText::ReadEditFile() {
  char acMsg[256];
  const char* pcName = m_strEditFile.c_str();
  // Cleared so that a refusal from an earlier read does not outlive it.
  m_strNoSave.clear();
  m_bFinalLineFeed = false;
  m_bCRLF = false;
  std::string strData;
  if (!qvcommon::QVReadRegularFile(pcName, strData)) {
    std::snprintf(acMsg, sizeof(acMsg), "ERROR: Couldn't open file '%s' for reading!", pcName);
    Print(acMsg);
    // A file that is there but was not read must not be replaced by the
    // text shown instead; a missing one is made by the first save.
    if (errno != ENOENT) {
      std::snprintf(acMsg, sizeof(acMsg), "ERROR: '%s' was not read (%s): F2 does not save it.", pcName,
                    qvcommon::QVFileErrorText(errno));
      m_strNoSave = acMsg;
      Print(acMsg);
    }
    return;
  }

  // Lines end in a line feed, or all of them in a carriage return and a
  // line feed; a final line end ends the last line, it does not begin
  // another.
  size_t nFeeds = 0, nCRLFs = 0;
  for (size_t i = 0; i < strData.size(); ++i)
    if (strData[i] == '\n') {
      ++nFeeds;
      nCRLFs += i > 0 && strData[i - 1] == '\r';
    }
  // "a\r\nb\r\n" has 2 feeds and 2 CRLFs, so it is CRLF. Mixed "a\r\nb\n" is split at LF, and the
  // stray '\r' is later dropped by ShowableLine, which marks the line as changed.
  m_bCRLF = nFeeds > 0 && nCRLFs == nFeeds;
  const std::string strEnd = m_bCRLF ? "\r\n" : "\n";
  std::vector<std::string> vSource;
  for (size_t nStart = 0;;) {
    size_t nEnd = strData.find(strEnd, nStart);
    vSource.push_back(strData.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart));
    if (nEnd == std::string::npos) break;
    nStart = nEnd + strEnd.size();
  }
  // "a\nb\n" splits into "a", "b", "" and loses the last piece. "\n" becomes one empty line with
  // the flag set. An empty file stays one empty line without it.
  const bool bFinalLineFeed = vSource.size() > 1 && vSource.back().empty();
  if (bFinalLineFeed) vSource.pop_back();

  std::vector<std::string> vLines;
  bool bFailed = false;
  int nChanged = 0;  // source lines the editor cannot show as they are
  // After a failure, every remaining line is counted as changed without being processed.
  for (const std::string& strSource : vSource) {
    if (bFailed) {
      ++nChanged;
      continue;
    }
    std::string strLine = ShowableLine(strSource);
    bool bChanged = strLine != strSource;
    // Wraps at the last blank within the first LINE_CHARS+1 characters and consumes that blank. A
    // wrapped line counts as changed, since saving it would write several lines.
    while (static_cast<int>(strLine.size()) > LINE_CHARS) {
      bChanged = true;
      size_t nBlank = strLine.find_last_of(' ', LINE_CHARS);
      // A line with no blank in reach, or only a leading one, cannot be wrapped, and the read
      // fails.
      if (nBlank == std::string::npos || nBlank == 0) {
        qvcommon::QVErrorLog(
            "Console: ERROR: Could not crop line which was longer than %d characters.\nEditormode failed!",
            LINE_CHARS + 1);
        Print("ERROR: line too long (>80chars)!");
        bFailed = true;
        break;
      }
      vLines.push_back(strLine.substr(0, nBlank));
      strLine.erase(0, nBlank + 1);
    }
    nChanged += bChanged;
    if (!bFailed) vLines.push_back(strLine);
  }
  // At least one line, so m_vLines[m_nLine] stays valid.
  if (vLines.empty()) vLines.emplace_back();
  m_vLines = vLines;
  m_nLine = 0;
  m_nRow = 0;
  m_nColumn = 0;
  m_nScroll = 0;
  m_bFinalLineFeed = bFinalLineFeed;
  if (!bFailed) {
    std::snprintf(acMsg, sizeof(acMsg), "Successfully read in file '%s'.", pcName);
    Print(acMsg);
  }
  // What the editor shows is not the whole file: saved, it would replace
  // the file with less than it held. The author must know at once.
  if (nChanged > 0) {
    std::snprintf(acMsg, sizeof(acMsg), "%s: %d lines could not be shown as they are", pcName, nChanged);
    Print(acMsg);
    std::snprintf(acMsg, sizeof(acMsg),
                  "ERROR: '%s' was not shown as it is: F2 does not save it (edit it in a text editor).", pcName);
    m_strNoSave = acMsg;
  }
}

// Keeps printable ASCII, turns a tab into a blank and drops everything else, including the '\r' of
// mixed line ends.
std::string CConsoleText::ShowableLine(const std::string& strSource) {
  std::string strLine;
  for (unsigned char c : strSource) {
    // A tab becomes a blank rather than vanishing, so that the words it
    // separated stay apart when the file is saved again.
    if (c == '\t')
      strLine.push_back(' ');
    else if (IsPrintable(c))
      strLine.push_back(static_cast<char>(c));
  }
  return strLine;
}

// Writes a whole file through a new file beside it, which replaces it only
// once it is complete on disk: a crash or a full disk leaves the old one.
bool CConsoleText::WriteWhole(const std::string& strName, const std::string& strText, bool* pbOpened) {
  // The new file sits in the same folder as the target, under its name plus ".new".
  std::string strTemp = strName + ".new";
  FILE* pFile = std::fopen(strTemp.c_str(), "wb");
  if (pbOpened) *pbOpened = pFile != nullptr;
  if (!pFile) return false;
  bool bOk = std::fwrite(strText.data(), 1, strText.size(), pFile) == strText.size();
  // Each call comes before its && with bOk, so the flush, fsync and fclose all run even after a
  // failed write, and the file is always closed. fflush empties the stdio buffer and fsync puts
  // the data on disk before the rename can expose it.
  bOk = std::fflush(pFile) == 0 && bOk;
  bOk = fsync(fileno(pFile)) == 0 && bOk;
  bOk = std::fclose(pFile) == 0 && bOk;
  // On POSIX the rename replaces the old file in one step. On any failure the temporary file is
  // removed and the old one is untouched.
  if (!bOk || std::rename(strTemp.c_str(), strName.c_str()) != 0) {
    std::remove(strTemp.c_str());
    return false;
  }
  return true;
}

void CConsoleText::WriteEditFile() {
  char acMsg[512];
  const char* pcName = m_strEditFile.c_str();
  // A refusal recorded by ReadEditFile blocks every save until the next read clears it.
  if (!m_strNoSave.empty()) {
    Print(m_strNoSave.c_str());
    return;
  }
  // Rejoins with the line end the file was read with, adding a final one only if the file had it:
  // "a" and "b" with CRLF and a final end give "a\r\nb\r\n".
  const char* pcEnd = m_bCRLF ? "\r\n" : "\n";
  std::string strText;
  for (size_t i = 0; i < m_vLines.size(); ++i) {
    if (i) strText += pcEnd;
    strText += m_vLines[i];
  }
  if (m_bFinalLineFeed) strText += pcEnd;
  bool bOpened = false;
  if (!WriteWhole(m_strEditFile, strText, &bOpened)) {
    // bOpened tells a file that could not be created apart from a later failure, after which the
    // old file is known to be unchanged.
    if (bOpened)
      std::snprintf(acMsg, sizeof(acMsg), "ERROR: Couldn't write file '%s'! The old file is unchanged.", pcName);
    else
      std::snprintf(acMsg, sizeof(acMsg), "ERROR: Couldn't open file '%s' for writing!", pcName);
    Print(acMsg);
    return;
  }
  std::snprintf(acMsg, sizeof(acMsg), "Wrote to file '%s'.", pcName);
  Print(acMsg);
}
}  // namespace qvdemo
