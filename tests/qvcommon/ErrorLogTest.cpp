// The last error, its texts, the demo and error logs and the error dialog
// without a display.
#include <sys/wait.h>

#include <cstring>

#include "TempDirTest.h"
#include "qvcommon/File.h"
#include "qvcommon/QVCommon.h"

using namespace qvcommon;

// The fixture adds nothing to CTempDirTest; the tests use its ReadAll, WriteFile and Exists
// helpers on the relative log names DizizeDa.log and Demo.log.
class ErrorLogTest : public CTempDirTest {};

// Code 1 and the codes with no text of their own (18 and -1 here) give different strings, so both
// kinds are checked; the cast lets any int, even a negative one, reach QVFormatMessage.
TEST(ErrorCodes, FormatMessageGivesTheTextOfEachCode) {
  struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "The operation completed successfully."},
      {1, "An unknown error has occurred"},
      {3, "The system cannot find the file specified."},
      {13, "The system cannot open the device or file specified."},
      {17, "The systen encountered an unexpected value."},
      {18, "An unkown error has occurred."},
      {-1, "An unkown error has occurred."},
  };
  // Streaming c.code names the failing case in the output.
  for (const auto& c : cases) EXPECT_STREQ(QVFormatMessage((eQVErrorCode)c.code), c.text) << c.code;
}

// The additional information lives apart from the code: setting QV_OK leaves it in place, and only
// QVResetLastError clears the code and the information together.
TEST(ErrorCodes, LastErrorAndItsInformationAreSetAndResetApart) {
  QVResetLastError();
  EXPECT_EQ(QVGetAdditionalErrorInformation(), nullptr);
  // _QVSetErrorPos fills the information as "File: 'Window' Line: '177'", and the later
  // QVSetLastError does not replace it.
  _QVSetErrorPos("Window", 177);
  QVSetLastError(QV_ERR_NULL_POINTER);
  EXPECT_EQ(QVGetLastError(), QV_ERR_NULL_POINTER);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "File: 'Window' Line: '177'");
  QVSetLastError(QV_OK);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "File: 'Window' Line: '177'");
  QVResetLastError();
  EXPECT_EQ(QVGetLastError(), QV_OK);
  EXPECT_EQ(QVGetAdditionalErrorInformation(), nullptr);
  // QVFailed counts any nonzero code as a failure, negative ones too.
  EXPECT_TRUE(QVFailed(1));
  EXPECT_TRUE(QVFailed(-1));
  EXPECT_TRUE(QVSucceeded(0));
}

// The information buffer keeps at most 255 characters, so 600 x's come back cut to 255.
TEST(ErrorCodes, LongInformationIsCutAtItsBuffer) {
  std::string longText(600, 'x');
  QVSetAdditionalErrorInformation("%s", longText.c_str());
  EXPECT_EQ(std::strlen(QVGetAdditionalErrorInformation()), 255u);
  // The information may be formatted from itself.
  QVSetAdditionalErrorInformation("abc");
  // Passing the current information as its own argument must give "abc-d", so the arguments have
  // to be read before the buffer is overwritten.
  QVSetAdditionalErrorInformation("%s-%s", QVGetAdditionalErrorInformation(), "d");
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "abc-d");
  // The error state is process-wide, so the test clears it for the tests that follow.
  QVResetLastError();
}

// QV_OK writes nothing and creates no log. QV_ERR_SPECIFIC writes only the information, or
// "(null)" when there is none. Other codes write their text and then the information.
TEST_F(ErrorLogTest, PrintLastErrorWritesOneEntryPerCode) {
  struct {
    eQVErrorCode code;
    const char* info;
    const char* entry;  // null: no error log at all
  } cases[] = {
      {QV_OK, "ignored", nullptr},
      {QV_ERR_SPECIFIC, nullptr, "(null)\n"},
      {QV_ERR_SPECIFIC, "disk on fire", "disk on fire\n"},
      {QV_ERR_FILE_NOT_FOUND, "x", "The system cannot find the file specified.\nx\n"},
  };
  for (const auto& c : cases) {
    // Each case is reset first, so the "(null)" case cannot see the information of an earlier
    // case.
    QVResetLastError();
    if (c.info) QVSetAdditionalErrorInformation("%s", c.info);
    QVSetLastError(c.code);
    QVPrintLastError();
    EXPECT_EQ(QVGetLastError(), c.code) << "printing leaves the error set";
    if (c.entry)
      EXPECT_EQ(ReadAll("DizizeDa.log"), c.entry);
    else
      EXPECT_FALSE(Exists("DizizeDa.log"));
    // Closing and removing the log lets each case compare a file that holds only its own entry.
    QVCloseErrorLog();
    std::filesystem::remove("DizizeDa.log");
  }
}

// The "last run" left in Demo.log is gone after the first QVDemoLog, so the first line starts the
// file again. Each line can be read back before any close, and QVDemoLog returns 0 when it writes.
TEST_F(ErrorLogTest, DemoLogLinesReachTheDiskAtOnce) {
  WriteFile("Demo.log", "last run\n");
  EXPECT_EQ(QVDemoLog("QVCOMMON: %s %d", "frame", 7), 0);
  EXPECT_EQ(ReadAll("Demo.log"), "QVCOMMON: frame 7\n");
  EXPECT_EQ(QVDemoLog("second"), 0);
  EXPECT_EQ(ReadAll("Demo.log"), "QVCOMMON: frame 7\nsecond\n");
}

TEST_F(ErrorLogTest, ClosingTheDemoLogStartsItAgainFromEmpty) {
  // QVCloseDemoLog returns 1 when the log is not open and 0 when it closes it. The next QVDemoLog
  // then starts the file empty, so "one" is replaced by "two".
  EXPECT_EQ(QVCloseDemoLog(), 1) << "not open";
  QVDemoLog("one");
  EXPECT_EQ(QVCloseDemoLog(), 0);
  EXPECT_EQ(ReadAll("Demo.log"), "one\n");
  QVDemoLog("two");
  EXPECT_EQ(ReadAll("Demo.log"), "two\n");
}

// A demo log closed on purpose keeps its line even when a CFile's end runs the shutdown handling.
TEST_F(ErrorLogTest, ClosingTheLastFileDoesNotEmptyAClosedDemoLog) {
  QVDemoLog("kept");
  QVCloseDemoLog();
  { CFile never; }  // with no file open, its end would announce the shutdown
  EXPECT_EQ(ReadAll("Demo.log"), "kept\n");
}

// Demo logging leaves an existing DizizeDa.log untouched; the first QVErrorLog replaces its old
// content with "bad 1".
TEST_F(ErrorLogTest, ErrorLogIsCreatedOnlyByTheFirstError) {
  WriteFile("DizizeDa.log", "older errors\n");
  QVDemoLog("no error yet");
  EXPECT_EQ(ReadAll("DizizeDa.log"), "older errors\n");
  EXPECT_EQ(QVErrorLog("bad %d", 1), 0);
  EXPECT_EQ(ReadAll("DizizeDa.log"), "bad 1\n");
}

// A log line holds at most 1022 characters before its newline. A 1022-character format fits whole,
// a 1023rd character is dropped, and a 3000-character argument is cut to 1022. The newline is kept
// in every case.
TEST_F(ErrorLogTest, LongLinesAreCutAndKeepTheirLineBreak) {
  std::string f1022(1022, 'a');
  std::string arg(3000, 'b');
  struct {
    std::string format;
    const char* arg;
    std::string line;
  } cases[] = {
      {f1022, "", f1022 + "\n"},
      {f1022 + "c", "", f1022 + "\n"},
      {"%s", arg.c_str(), arg.substr(0, 1022) + "\n"},
  };
  for (const auto& c : cases) {
    // The formats contain no '%', so the extra empty argument is ignored for the first two cases.
    QVErrorLog(c.format.c_str(), c.arg);
    EXPECT_EQ(ReadAll("DizizeDa.log"), c.line);
    // Closing after each case makes the next QVErrorLog start the file empty, since ReadAll
    // compares the whole file.
    QVCloseErrorLog();
  }
}

// A directory named Demo.log makes the open fail. Both calls return 1, but the message appears
// only once on stderr.
TEST_F(ErrorLogTest, DemoLogThatCannotBeOpenedShowsOneDialogPerRun) {
  std::filesystem::create_directory("Demo.log");
  testing::internal::CaptureStderr();
  EXPECT_EQ(QVDemoLog("a"), 1);
  EXPECT_EQ(QVDemoLog("b"), 1);
  std::string shown = testing::internal::GetCapturedStderr();
  const char* text = "FATAL ERROR: Cannot open file 'Demo.log' for demolog output!!!";
  size_t first = shown.find(text);
  ASSERT_NE(first, std::string::npos) << shown;
  // Searching again from just after the first match finds a second copy if one was printed.
  EXPECT_EQ(shown.find(text, first + 1), std::string::npos) << "shown twice";
  // Nobody saw the dialog, so its text is kept in the error log.
  EXPECT_EQ(ReadAll("DizizeDa.log"), std::string(text) + "\n");
}

// QVErrorMsg returns 1 here, writes its formatted text to stderr and also appends it as one line
// to the error log.
TEST_F(ErrorLogTest, ErrorDialogWithoutADisplayReturnsAtOnce) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(QVErrorMsg("device lost: %d", 3), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("device lost: 3"), std::string::npos);
  EXPECT_EQ(ReadAll("DizizeDa.log"), "device lost: 3\n");
}

// The exit runs in a forked child so the test process survives. There, an error that was set but
// never printed is written at exit as its code text followed by its information, and the demo log
// keeps its line.
TEST_F(ErrorLogTest, ErrorNobodyPrintedReachesTheErrorLogAtExit) {
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    QVDemoLog("started");
    QVSetLastError(QV_ERR_CANNOT_OPEN);
    QVSetAdditionalErrorInformation("File: x.jpg");
    std::exit(0);  // runs the library's unload
  }
  int status = 0;
  // Waiting for the child makes sure both logs are complete before they are read.
  waitpid(child, &status, 0);
  // A child killed by a signal would not have run the exit handling, so the log checks would mean
  // nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(ReadAll("DizizeDa.log"), "The system cannot open the device or file specified.\nFile: x.jpg\n");
  EXPECT_EQ(ReadAll("Demo.log"), "started\n");
}
