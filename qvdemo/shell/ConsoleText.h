// The console's text and editor: lines, cursor, scrolling, messages, the keys
// of command and editor mode, and reading and writing the edit file. It draws
// nothing and runs nothing, so that all of it can be driven and checked
// without a device; CConsole draws it and runs what it asks for.
#pragma once

#include <string>
#include <vector>

namespace qvdemo {
class CConsoleText {
 public:
  static constexpr int LINE_CHARS = 119;  // a line holds up to 119 characters
  static constexpr int VISIBLE_ROWS = 25;
  static constexpr int START_MESSAGES = 5;
  static constexpr const char* PROMPT = "Quorsole:> ";
  static constexpr size_t RECALL_LINES = 100;  // command lines Up and Down recall

  // What a key asks of the console's owner.
  enum eAction {
    ACTION_NONE,
    ACTION_START,  // F5: call the script function "start"
  };

  CConsoleText();

  // WM_CHAR: ignored while hidden.
  void OnChar(unsigned nChar);
  // WM_KEYDOWN with a virtual-key code: works while hidden too.
  eAction OnKeyDown(unsigned nKey);

  // Adds a message line (cut into pieces of LINE_CHARS characters and at
  // line breaks), dropping the oldest one.
  void Print(const char* pcText);

  // When a command line was entered, hands it out once (and clears the
  // request); false when nothing waits.
  bool TakeCommand(std::string& strCommand);

  void Hide() { m_bShown = false; }
  void Show() { m_bShown = true; }

  // The edit file's name: fixed, whatever the script's "editfile" says.
  const std::string& GetEditFile() const { return m_strEditFile; }

  const std::vector<std::string>& GetLines() const { return m_vLines; }
  const std::vector<std::string>& GetMessages() const { return m_vMessages; }
  int GetCursorColumn() const { return m_nColumn; }
  int GetCursorRow() const { return m_nRow; }
  int GetCurrentLine() const { return m_nLine; }
  int GetScroll() const { return m_nScroll; }
  bool IsShown() const { return m_bShown; }
  bool IsEditor() const { return m_bEditor; }
  const std::string& GetLastCommand() const { return m_strLastCommand; }

 private:
  void ResetToCommandLines();
  void EnterEditor();
  void LeaveEditor();
  void ReadEditFile();
  void WriteEditFile();
  static std::string ShowableLine(const std::string& strSource);
  static bool WriteWhole(const std::string& strName, const std::string& strText, bool* pbOpened);
  void LineUp();
  void LineDown();
  void Backspace();
  void Return();
  // Command mode: Up (-1) and Down (+1) step through the lines entered before.
  void Recall(int iStep);

  std::vector<std::string> m_vLines;
  std::vector<std::string> m_vMessages;
  int m_nColumn = 0;
  int m_nRow = VISIBLE_ROWS - 1;
  int m_nLine = VISIBLE_ROWS - 1;
  int m_nScroll = 0;
  bool m_bShown = false;
  bool m_bEditor = false;
  bool m_bRun = false;
  std::string m_strLastCommand;
  std::string m_strEditFile = "datascript.q3";
  // Why F2 must not save: the file was not shown whole and as it is (a tab,
  // a letter outside printable ASCII, a line too long), or could not be
  // read. Empty while a save writes back what the file held.
  std::string m_strNoSave;
  // The file ended with a line feed: a save writes it back.
  bool m_bFinalLineFeed = false;
  // Its lines end in carriage return and line feed: a save writes them so.
  bool m_bCRLF = false;
  // The command lines entered, oldest first, and the one recalled now
  // (m_vRecall.size() while the line being typed is shown).
  std::vector<std::string> m_vRecall;
  size_t m_nRecalled = 0;
  std::string m_strDraft;  // the line being typed before the first Up
};
}  // namespace qvdemo
