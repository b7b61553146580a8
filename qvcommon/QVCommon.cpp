// The last error, the demo and error logs and the error dialog.
#include "qvcommon/QVCommon.h"

#include <cstdio>
#include <cstring>

#include "platform/dialog/dialog.h"
#include "qvcommon/File.h"

namespace qvcommon {

eQVErrorCode g_eQVLastErrorCode = QV_OK;
char g_cQVAdditionalErrorInformation[QV_ADDITIONAL_INFO_SIZE] = "";

HINSTANCE g_hInstance = nullptr;
HWND g_hWnd = nullptr;
int g_iErrorDlgID = 101;
int g_iErrorQuorID = 102;

scoped_ptr<CFile> g_pCLog;

namespace {

const char kDemoLogName[] = "Demo.log";
const char kErrorLogName[] = "DizizeDa.log";
const char kErrorDialogCaption[] = "Fett sein alleine reicht nicht";
// The error dialog's fixed lines above the message: the line under the
// picture and the heading of the box the message stands in.
const char kErrorDialogIntro[] =
    "Errors are like relatives - they always ocurr when you at least expect them.\n\nDemo sayz:";
// Fixed error position (see _QVSetErrorPos).
constexpr int kPosClipboardCopy = 227;  // no memory for the text copied to the clipboard

// "Copy To ClipBoard": the message goes to the clipboard; when it cannot, the
// last error says so (and nothing is copied).
void CopyErrorMessage(const char* text) {
  if (QVSetClipboardText(text)) return;
  QVSetLastError(QV_ERR_NULL_POINTER);
  _QVSetErrorPos("QVCommon", kPosClipboardCopy);
}

scoped_ptr<CFile> s_pErrorLog;
FILE* s_pErrorEcho = nullptr;

// One log's life within the run.
struct SLogState {
  bool bOpening = false;   // guards against a CFile destructor logging while its log opens
  bool bEverOpen = false;  // opened at least once in this run
};
SLogState s_demoLog;
SLogState s_errorLog;
bool s_bDemoLogFailureShown = false;
// Set once the library's own logs are gone; later lines append to the files.
bool s_bUnloaded = false;
constinit bool s_bDemoLogSilent = false;
constinit bool s_bErrorLogSilent = false;

// Opens log into holder. Logging leaves the caller's last error as it was.
bool OpenLog(scoped_ptr<CFile>& holder, SLogState& state, const char* name, const char* mode) {
  if (holder) return true;
  if (state.bOpening) return false;
  state.bOpening = true;
  eQVErrorCode code = g_eQVLastErrorCode;
  char info[QV_ADDITIONAL_INFO_SIZE];
  std::memcpy(info, g_cQVAdditionalErrorInformation, sizeof info);
  CFile* file = new CFile;
  bool ok = file->Open(name, mode) == 0;
  if (ok) {
    holder.reset(file);
    state.bEverOpen = true;
  } else {
    delete file;
  }
  g_eQVLastErrorCode = code;
  std::memcpy(g_cQVAdditionalErrorInformation, info, sizeof info);
  state.bOpening = false;
  return ok;
}

// One line: the formatted text cut to 1022 characters, then its line break.
int WriteLine(CFile* file, const char* format, va_list args) {
  char line[QV_LOG_BUFFER_SIZE];
  int n = std::vsnprintf(line, QV_LOG_BUFFER_SIZE - 1, format, args);
  if (n < 0) n = 0;
  if (n > QV_LOG_BUFFER_SIZE - 2) n = QV_LOG_BUFFER_SIZE - 2;
  line[n++] = '\n';
  if (file->Write(line, (unsigned)n) == 0) return 1;
  file->Flush();
  return 0;
}

// After unload the log objects are gone: append the line and close again.
int AppendLine(const char* name, const char* format, va_list args) {
  CFile file;
  if (file.Open(name, "a") != 0) return 1;
  return WriteLine(&file, format, args);
}

int DemoLogV(const char* format, va_list args) {
  if (s_bDemoLogSilent) return 0;
  if (s_bUnloaded) return AppendLine(kDemoLogName, format, args);
  if (!OpenLog(g_pCLog, s_demoLog, kDemoLogName, "wt+")) {
    if (!s_bDemoLogFailureShown && !s_demoLog.bOpening) {
      s_bDemoLogFailureShown = true;
      QVErrorMsg("FATAL ERROR: Cannot open file '%s' for demolog output!!!", kDemoLogName);
    }
    return 1;
  }
  return WriteLine(g_pCLog.get(), format, args);
}

int CloseLog(scoped_ptr<CFile>& holder) {
  if (!holder || holder->Close() == 1) return 1;
  holder.reset();
  return 0;
}

// Whatever nobody printed still reaches the error log when the library goes.
struct SUnloadHook {
  ~SUnloadHook() {
    if (g_eQVLastErrorCode != QV_OK) {
      QVPrintLastError();
      QVResetLastError();
    }
    g_pCLog.reset();
    s_pErrorLog.reset();
    s_bUnloaded = true;
  }
};
SUnloadHook s_unloadHook;

const char* const kMessages[] = {
    "The operation completed successfully.",
    "An unknown error has occurred",
    "A very specific error has occurred. Check the additional error information string.",
    "The system cannot find the file specified.",
    "The handle specified had an invalid value.",
    "Not enough storage is available to complete this operation.",
    "The system cannot write to the specified device.",
    "The system cannot read from the specified device.",
    "An attempt was made to move the file pointer before the beginning of the file.",
    "The file specified already exists.",
    "The system encountered a NULL pointer but was expecting usable values.",
    "The system encountered corrupt data while trying to load the specified file",
    "The directory or file cannot be created.",
    "The system cannot open the device or file specified.",
    "The system could not complete the operation as the specified buffer is of unknown size.",
    "An q3 variable was of unexpected type and the system could not convert the value.",
    "The system encountered an empty string but was expecting a filled one.",
    "The systen encountered an unexpected value.",
};

}  // namespace

void QVSetLastError(eQVErrorCode code) { g_eQVLastErrorCode = code; }

eQVErrorCode QVGetLastError() { return g_eQVLastErrorCode; }

void QVResetLastError() {
  g_eQVLastErrorCode = QV_OK;
  g_cQVAdditionalErrorInformation[0] = '\0';
}

void QVSetAdditionalErrorInformation(const char* format, ...) {
  // Through a copy: the arguments may point into the buffer itself.
  char text[QV_ADDITIONAL_INFO_SIZE];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) text[0] = '\0';
  std::memcpy(g_cQVAdditionalErrorInformation, text, sizeof text);
}

const char* QVGetAdditionalErrorInformation() {
  return g_cQVAdditionalErrorInformation[0] ? g_cQVAdditionalErrorInformation : nullptr;
}

void _QVSetErrorPos(const char* file, int line) {
  QVSetAdditionalErrorInformation("File: '%s' Line: '%d'", file ? file : "(null)", line);
}

bool QVFailed(int result) { return result != 0; }
bool QVSucceeded(int result) { return result == 0; }

const char* QVFormatMessage(eQVErrorCode code) {
  int i = (int)code;
  if (i < 0 || i >= (int)(sizeof kMessages / sizeof kMessages[0])) return "An unkown error has occurred.";
  return kMessages[i];
}

std::string QVLastErrorText() {
  eQVErrorCode code = g_eQVLastErrorCode;
  if (code == QV_OK) return std::string();
  const char* info = QVGetAdditionalErrorInformation();
  if (!info) info = "(null)";
  if (code == QV_ERR_SPECIFIC) return info;
  return std::string(QVFormatMessage(code)) + "\n" + info;
}

void QVPrintLastError() {
  if (g_eQVLastErrorCode == QV_OK) return;
  QVErrorLog("%s", QVLastErrorText().c_str());
}

int QVWriteToLog(CFile* file, const char* format, va_list args) {
  char text[QV_LOG_BUFFER_SIZE];
  int n = std::vsnprintf(text, sizeof text, format, args);
  if (n < 0) n = 0;
  if (n > QV_LOG_BUFFER_SIZE - 1) n = QV_LOG_BUFFER_SIZE - 1;
  if (!file || file->Write(text, (unsigned)n) == 0) return 1;
  file->Flush();
  return 0;
}

int QVDemoLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = DemoLogV(format, args);
  va_end(args);
  return result;
}

int QVDemoLogNoTruncate(const char* format, ...) {
  if (!g_pCLog && s_demoLog.bEverOpen && !s_bUnloaded) return 1;
  va_list args;
  va_start(args, format);
  int result = DemoLogV(format, args);
  va_end(args);
  return result;
}

void QVSilenceDemoLog(bool bSilent) { s_bDemoLogSilent = bSilent; }

void QVSilenceErrorLog(bool bSilent) { s_bErrorLogSilent = bSilent; }

void QVEchoErrorLog(FILE* pStream) { s_pErrorEcho = pStream; }

int QVErrorLog(const char* format, ...) {
  if (s_bErrorLogSilent) return 0;
  va_list args;
  va_start(args, format);
  if (s_pErrorEcho) {
    va_list echo;
    va_copy(echo, args);
    std::vfprintf(s_pErrorEcho, format, echo);
    std::fputc('\n', s_pErrorEcho);
    std::fflush(s_pErrorEcho);
    va_end(echo);
  }
  int result;
  if (s_bUnloaded)
    result = AppendLine(kErrorLogName, format, args);
  else if (!OpenLog(s_pErrorLog, s_errorLog, kErrorLogName, "w"))
    result = 1;
  else
    result = WriteLine(s_pErrorLog.get(), format, args);
  va_end(args);
  return result;
}

int QVDebugLog(const char*, ...) { return 0; }

int QVCloseDemoLog() { return CloseLog(g_pCLog); }
int QVCloseErrorLog() { return CloseLog(s_pErrorLog); }

int QVErrorMsg(const char* format, ...) {
  if (s_bErrorLogSilent) return 1;
  char message[QV_LOG_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(message, sizeof message, format, args) < 0) message[0] = '\0';
  va_end(args);
  if (QVShowErrorDialog(g_hWnd, kErrorDialogCaption, message, kErrorDialogIntro, &CopyErrorMessage) == IDOK) return 0;
  // Nobody saw it: keep it where the author will look. Standard error has
  // had it already.
  FILE* pEcho = s_pErrorEcho;
  s_pErrorEcho = nullptr;
  QVErrorLog("%s", message);
  s_pErrorEcho = pEcho;
  return 1;
}

void _QVAssert(bool, const char*, const char*, int) {}

}  // namespace qvcommon
