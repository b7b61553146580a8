// The console's text model driven by the characters and keys of its two
// window messages.
#include "qvdemo/shell/ConsoleText.h"
#include "tests/common/FileContents.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/common/TempFolder.h"

using namespace qvdemo;

namespace {
enum : unsigned {
  TAB = 0x09,
  PRIOR = 0x21,
  NEXT = 0x22,
  END = 0x23,
  HOME = 0x24,
  LEFT = 0x25,
  UP = 0x26,
  RIGHT = 0x27,
  DOWN = 0x28,
  DEL = 0x2E,
  F1 = 0x70,
  F2 = 0x71,
  F5 = 0x74,
  BACKSPACE = 8,
  RETURN = 13,
};

void Type(CConsoleText& c, const std::string& str) {
  for (char ch : str) c.OnChar(static_cast<unsigned char>(ch));
}

using qvtest::ReadFile;

// Each test runs in a fresh folder: the console reads and writes
// "datascript.q3" and the error log in the working directory.
class ConsoleText : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Old = std::filesystem::current_path();
    std::filesystem::current_path(m_Dir);
  }
  void TearDown() override { std::filesystem::current_path(m_Old); }
  void Write(const std::string& strText) { std::ofstream("datascript.q3", std::ios::binary) << strText; }
  std::filesystem::path m_Old;
  const qvtest::CTempFolder m_Temp{"qvconsole"};
  const std::filesystem::path m_Dir = m_Temp.Path();
};
}  // namespace

TEST_F(ConsoleText, TypingWorksOnlyWhileShownAndStopsAt119Characters) {
  CConsoleText c;
  Type(c, "ignored");
  EXPECT_EQ(c.GetLines()[24], "");
  c.OnKeyDown(TAB);
  ASSERT_TRUE(c.IsShown());
  EXPECT_EQ(c.GetMessages().back(), "Q3 runtime interpreter v0.02a");
  Type(c, std::string(125, 'a'));
  EXPECT_EQ(c.GetLines()[24], std::string(119, 'a'));
  EXPECT_EQ(c.GetCursorColumn(), 119);
  c.OnChar(BACKSPACE);
  Type(c, "\x01\x1b");  // not printable: ignored
  EXPECT_EQ(c.GetLines()[24].size(), 118u);
  c.OnKeyDown(HOME);  // an editor key: nothing in command mode
  EXPECT_EQ(c.GetCursorColumn(), 118);
}

TEST_F(ConsoleText, EnterTurnsTheLineIntoHistoryAndHandsItOutOnce) {
  CConsoleText c;
  c.OnKeyDown(TAB);
  Type(c, "print hello\r");
  ASSERT_EQ(c.GetLines().size(), 25u);
  EXPECT_EQ(c.GetLines()[23], "Quorsole:> print hello");
  EXPECT_EQ(c.GetLines()[24], "");
  EXPECT_EQ(c.GetCurrentLine(), 24);
  std::string strCommand;
  ASSERT_TRUE(c.TakeCommand(strCommand));
  EXPECT_EQ(strCommand, "print hello");
  EXPECT_FALSE(c.TakeCommand(strCommand));
  // an empty line is entered too; a full line's history stays within a line
  c.OnChar(RETURN);
  ASSERT_TRUE(c.TakeCommand(strCommand));
  EXPECT_EQ(strCommand, "");
  Type(c, std::string(119, 'b') + "\r");
  EXPECT_EQ(c.GetLines()[23].size(), 119u);
  ASSERT_TRUE(c.TakeCommand(strCommand));
  EXPECT_EQ(strCommand.size(), 119u);
}

TEST_F(ConsoleText, UpAndDownRecallTheLastHundredCommandLines) {
  CConsoleText c;
  c.OnKeyDown(TAB);
  for (int i = 0; i < 102; ++i) Type(c, "print " + std::to_string(i) + "\r");
  c.OnChar(RETURN);  // an empty line is not kept
  std::string strCommand;
  while (c.TakeCommand(strCommand)) {
  }
  Type(c, "draft");
  c.OnKeyDown(UP);
  EXPECT_EQ(c.GetLines()[24], "print 101");
  EXPECT_EQ(c.GetCursorColumn(), 9);
  c.OnKeyDown(UP);
  EXPECT_EQ(c.GetLines()[24], "print 100");
  c.OnKeyDown(DOWN);
  c.OnKeyDown(DOWN);  // past the newest: the line being typed again
  EXPECT_EQ(c.GetLines()[24], "draft");
  c.OnKeyDown(DOWN);
  EXPECT_EQ(c.GetLines()[24], "draft");
  for (int i = 0; i < 150; ++i) c.OnKeyDown(UP);  // stops at the oldest kept: the 100th from the end
  EXPECT_EQ(c.GetLines()[24], "print 2");
  Type(c, "0\r");  // a recalled line is edited and entered like a typed one
  ASSERT_TRUE(c.TakeCommand(strCommand));
  EXPECT_EQ(strCommand, "print 20");
  c.OnKeyDown(UP);
  EXPECT_EQ(c.GetLines()[24], "print 20");
  // hidden, the keys recall nothing
  c.OnKeyDown(DOWN);
  c.OnKeyDown(TAB);
  c.OnKeyDown(UP);
  EXPECT_EQ(c.GetLines()[24], "");
}

TEST_F(ConsoleText, MessagesScrollAndLongOnesTakeSeveralLines) {
  CConsoleText c;
  ASSERT_EQ(c.GetMessages().size(), 5u);
  c.Print("one");
  EXPECT_EQ(c.GetMessages().size(), 5u);
  c.Print((std::string(119, 'x') + "yz\nsecond").c_str());
  ASSERT_EQ(c.GetMessages().size(), 7u);
  EXPECT_EQ(c.GetMessages()[3], "one");
  EXPECT_EQ(c.GetMessages()[4], std::string(119, 'x'));
  EXPECT_EQ(c.GetMessages()[5], "yz");
  EXPECT_EQ(c.GetMessages()[6], "second");
}

TEST_F(ConsoleText, F2OnEmptyLinesWrites24LineFeedsAndF1ReadsTheFileBack) {
  CConsoleText c;
  c.OnKeyDown(F1);  // no file yet: editor mode with the text unchanged
  EXPECT_TRUE(c.IsEditor());
  EXPECT_EQ(c.GetMessages().back(), "ERROR: Couldn't open file 'datascript.q3' for reading!");
  c.OnKeyDown(F2);
  EXPECT_EQ(c.GetMessages().back(), "Wrote to file 'datascript.q3'.");
  EXPECT_EQ(ReadFile("datascript.q3"), std::string(24, '\n'));

  Write("demo a\r\n\n\nprint\thello\nlast");
  c.OnKeyDown(F1);
  EXPECT_FALSE(c.IsEditor());
  EXPECT_EQ(c.GetMessages().back(), "Switching to commandprompt mode..");
  c.OnKeyDown(F1);
  const std::vector<std::string>& vMessages = c.GetMessages();
  EXPECT_EQ(vMessages[vMessages.size() - 2], "Successfully read in file 'datascript.q3'.");
  EXPECT_EQ(vMessages.back(), "datascript.q3: 2 lines could not be shown as they are");
  // blank lines stay; a carriage return of one line alone goes, a tab
  // becomes a blank
  EXPECT_EQ(c.GetLines(), (std::vector<std::string>{"demo a", "", "", "print hello", "last"}));
  EXPECT_EQ(c.GetCurrentLine(), 0);
  EXPECT_EQ(c.GetCursorRow(), 0);
}

TEST_F(ConsoleText, LongLinesAreCroppedAtABlankOrStopTheReading) {
  std::string strWords;
  while (strWords.size() < 150) strWords += "word ";
  Write("first\n" + strWords + "\n" + std::string(200, 'q') + "\nnever");
  CConsoleText c;
  c.OnKeyDown(F1);
  const std::vector<std::string>& v = c.GetLines();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], "first");
  EXPECT_LE(v[1].size(), 119u);
  EXPECT_EQ(v[1] + " " + v[2], strWords);
  EXPECT_EQ(c.GetMessages()[c.GetMessages().size() - 2], "ERROR: line too long (>80chars)!");
  EXPECT_EQ(c.GetMessages().back(), "datascript.q3: 3 lines could not be shown as they are");
  EXPECT_NE(ReadFile("DizizeDa.log").find("Could not crop line which was longer than 120 characters."),
            std::string::npos);
}

TEST_F(ConsoleText, F2KeepsThePreviousFileWhenTheNewOneCannotBeWritten) {
  Write("demo keep\n");
  CConsoleText c;
  c.OnKeyDown(F1);
  c.OnKeyDown(TAB);
  Type(c, "x");
  std::filesystem::create_directory("datascript.q3.new");  // the new file cannot be made
  c.OnKeyDown(F2);
  EXPECT_EQ(c.GetMessages().back(), "ERROR: Couldn't open file 'datascript.q3' for writing!");
  EXPECT_EQ(ReadFile("datascript.q3"), "demo keep\n");
  std::filesystem::remove("datascript.q3.new");
  c.OnKeyDown(F2);
  EXPECT_EQ(ReadFile("datascript.q3"), "xdemo keep\n");
  EXPECT_FALSE(std::filesystem::exists("datascript.q3.new"));
}

TEST_F(ConsoleText, F2SavesOnlyAFileTheEditorShowedWholeAndAsItIs) {
  std::string strComment = ";";
  while (strComment.size() < 130) strComment += " a long comment";
  const std::string strRefused =
      "ERROR: 'datascript.q3' was not shown as it is: F2 does not save it (edit it in a text editor).";
  struct {
    const char* pcWhat;
    std::string strFile;
    int nChanged;  // 0: the editor shows the file as it is
    std::vector<std::string> vLines;
  } aCases[] = {
      {"accented letters", "demo caf\xC3\xA9\nprint d\xC3\xA9j\xC3\xA0\n", 2, {"demo caf", "print dj"}},
      // split at its last blank: the tail would become a code line
      {"a long comment",
       "demo c\n" + strComment + "\nprint x\n",
       1,
       {"demo c", strComment.substr(0, strComment.rfind(' ', 119)), strComment.substr(strComment.rfind(' ', 119) + 1),
        "print x"}},
      // reading stops ("Editormode failed!"): the long line (but for its
      // first piece) and the three after it are not shown
      {"a line too long", "demo l\nprint " + std::string(130, 'q') + "\na\nb\nc", 4, {"demo l", "print"}},
      {"a tab", "demo t\n\tprint t\n", 1, {"demo t", " print t"}},
      {"one line ending in a carriage return", "demo r\r\nprint r\n", 1, {"demo r", "print r"}},
      {"a clean file", "demo ok\nprint fine\n", 0, {"demo ok", "print fine"}},
      {"a clean file without a final line feed", "demo ok", 0, {"demo ok"}},
      {"blank lines", "demo b\n\nprint b\n\n\nend\n", 0, {"demo b", "", "print b", "", "", "end"}},
      {"carriage returns and line feeds", "demo w\r\n\r\nprint w\r\n", 0, {"demo w", "", "print w"}},
      {"an empty file", "", 0, {""}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pcWhat);
    Write(c.strFile);
    CConsoleText console;
    console.OnKeyDown(F1);
    EXPECT_EQ(console.GetLines(), c.vLines);
    const std::string strReport =
        "datascript.q3: " + std::to_string(c.nChanged) + " lines could not be shown as they are";
    EXPECT_EQ(console.GetMessages().back() == strReport, c.nChanged > 0) << console.GetMessages().back();
    console.OnKeyDown(TAB);
    Type(console, "x");
    console.OnKeyDown(F2);
    if (c.nChanged == 0) {
      // Saved as it was, line ends and blank lines included, with the edit.
      EXPECT_EQ(console.GetMessages().back(), "Wrote to file 'datascript.q3'.");
      EXPECT_EQ(ReadFile("datascript.q3"), "x" + c.strFile);
    } else {
      EXPECT_EQ(console.GetMessages().back(), strRefused);
      EXPECT_EQ(ReadFile("datascript.q3"), c.strFile);
    }
    EXPECT_FALSE(std::filesystem::exists("datascript.q3.orig"));
    EXPECT_FALSE(std::filesystem::exists("datascript.q3.new"));
  }
}

TEST_F(ConsoleText, AFifoIsNotWaitedOnNorReplaced) {
  ASSERT_EQ(mkfifo("datascript.q3", 0644), 0);
  // Should F1 wait for a writer, one comes after a few seconds.
  std::atomic<bool> bDone{false};
  std::thread rescuer([&] {
    for (int i = 0; i < 50 && !bDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int fd = open("datascript.q3", O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  });
  CConsoleText c;
  c.OnKeyDown(F1);
  bDone = true;
  rescuer.join();
  const std::vector<std::string>& vMessages = c.GetMessages();
  EXPECT_EQ(vMessages[vMessages.size() - 2], "ERROR: Couldn't open file 'datascript.q3' for reading!");
  EXPECT_EQ(vMessages.back(), "ERROR: 'datascript.q3' was not read (not a regular file): F2 does not save it.");
  c.OnKeyDown(F2);
  EXPECT_EQ(c.GetMessages().back(), vMessages.back());
  EXPECT_TRUE(std::filesystem::is_fifo("datascript.q3"));
}

TEST_F(ConsoleText, EditorKeysMoveScrollSplitAndJoin) {
  std::string strText;
  for (int i = 0; i < 40; ++i) strText += "line" + std::to_string(i) + "\n";
  Write(strText);
  CConsoleText c;
  c.OnKeyDown(F1);
  c.OnKeyDown(TAB);
  c.OnKeyDown(END);
  EXPECT_EQ(c.GetCursorColumn(), 5);
  for (int i = 0; i < 5; ++i) c.OnKeyDown(NEXT);  // 25 lines down: the window scrolled once
  EXPECT_EQ(c.GetCurrentLine(), 25);
  EXPECT_EQ(c.GetCursorRow(), 24);
  EXPECT_EQ(c.GetScroll(), 1);
  EXPECT_EQ(c.GetCursorColumn(), 5);  // "line25" is longer: the column stays
  c.OnKeyDown(UP);
  EXPECT_EQ(c.GetCursorRow(), 23);
  for (int i = 0; i < 30; ++i) c.OnKeyDown(UP);  // up to the top, then the window scrolls back
  EXPECT_EQ(c.GetCurrentLine(), 0);
  EXPECT_EQ(c.GetScroll(), 0);
  EXPECT_EQ(c.GetCursorColumn(), 5);
  // Down onto a shorter line without scrolling: the column becomes its last character
  c.OnKeyDown(HOME);
  Type(c, "long");  // "longline0"
  c.OnKeyDown(END);
  c.OnKeyDown(DOWN);
  EXPECT_EQ(c.GetCursorColumn(), 4);
  // Enter splits the line at the cursor; Backspace joins nothing but removes an empty line
  c.OnKeyDown(HOME);
  c.OnKeyDown(RIGHT);
  c.OnChar(RETURN);
  EXPECT_EQ(c.GetLines()[1], "l");
  EXPECT_EQ(c.GetLines()[2], "ine1");
  EXPECT_EQ(c.GetCurrentLine(), 2);
  c.OnKeyDown(DEL);
  EXPECT_EQ(c.GetLines()[2], "ne1");
  c.OnKeyDown(LEFT);
  c.OnKeyDown(LEFT);
  c.OnChar(RETURN);
  c.OnChar(RETURN);  // an empty line 3
  c.OnKeyDown(UP);
  c.OnChar(BACKSPACE);
  EXPECT_EQ(c.GetLines()[2], "");
  EXPECT_EQ(c.GetLines().size(), 42u);
  c.OnKeyDown(DOWN);
  c.OnChar(BACKSPACE);  // column 0 of a non-empty line: nothing
  EXPECT_EQ(c.GetLines().size(), 42u);
  c.OnKeyDown(UP);
  c.OnChar(BACKSPACE);  // an empty line goes, the cursor to the end of the line above
  EXPECT_EQ(c.GetLines().size(), 41u);
  EXPECT_EQ(c.GetCurrentLine(), 1);
  EXPECT_EQ(c.GetCursorColumn(), 1);
}

TEST_F(ConsoleText, TabHidesWithoutLeavingTheEditorAndF1F5WorkWhileHidden) {
  CConsoleText c;
  c.OnKeyDown(TAB);
  c.OnKeyDown(F1);
  c.OnKeyDown(TAB);
  EXPECT_FALSE(c.IsShown());
  EXPECT_TRUE(c.IsEditor());
  c.OnKeyDown(F1);
  EXPECT_FALSE(c.IsEditor());
  EXPECT_EQ(c.GetCurrentLine(), 24);
  EXPECT_EQ(c.OnKeyDown(F5), CConsoleText::ACTION_START);
  EXPECT_EQ(c.OnKeyDown(F2), CConsoleText::ACTION_NONE);
}
