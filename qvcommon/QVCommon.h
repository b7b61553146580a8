// The common library's chief header: error codes and the last error, the demo
// and error logs, the error dialog, and loading files from disk or archive.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/win32types/windef.h"
#include "qvcommon/ScopedPtr.h"

#define QV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

namespace qvcommon {

class CFile;
class CMemBlock;

// Why the last failing function failed; QVFormatMessage gives the texts.
enum eQVErrorCode {
  QV_OK = 0,
  QV_ERR_UNKNOWN = 1,
  QV_ERR_SPECIFIC = 2,  // the whole explanation is in the additional information
  QV_ERR_FILE_NOT_FOUND = 3,
  QV_ERR_INVALID_HANDLE = 4,
  QV_ERR_OUT_OF_MEMORY = 5,
  QV_ERR_WRITE_FAULT = 6,
  QV_ERR_READ_FAULT = 7,
  QV_ERR_NEGATIVE_SEEK = 8,
  QV_ERR_FILE_EXISTS = 9,
  QV_ERR_NULL_POINTER = 10,
  QV_ERR_CORRUPT_DATA = 11,
  QV_ERR_CANNOT_CREATE = 12,
  QV_ERR_CANNOT_OPEN = 13,
  QV_ERR_UNKNOWN_BUFFER_SIZE = 14,
  QV_ERR_TYPE_MISMATCH = 15,
  QV_ERR_EMPTY_STRING = 16,
  QV_ERR_UNEXPECTED_VALUE = 17,
};

// The last error: one process-wide slot, overwritten by the next failure.
extern eQVErrorCode g_eQVLastErrorCode;
const int QV_ADDITIONAL_INFO_SIZE = 256;
extern char g_cQVAdditionalErrorInformation[QV_ADDITIONAL_INFO_SIZE];

void QVSetLastError(eQVErrorCode code);
eQVErrorCode QVGetLastError();
// Code 0 and empty additional information.
void QVResetLastError();
// printf-style into the 256-byte buffer; longer texts are cut at 255 characters.
void QVSetAdditionalErrorInformation(const char* format, ...) QV_PRINTF(1, 2);
// Null when the information is empty.
const char* QVGetAdditionalErrorInformation();
// Additional information "File: '<file>' Line: '<line>'"; callers pass their
// source file's name without extension.
//
// Most positions are fixed numbers rather than __LINE__: they are the
// positions this system has always reported, which authors and the logs of
// earlier runs know (and tests check), not lines of our files. Each use names
// its number as a constant (kPos...) so that nobody "corrects" it to the
// current line.
void _QVSetErrorPos(const char* file, int line);
bool QVFailed(int result);
bool QVSucceeded(int result);
const char* QVFormatMessage(eQVErrorCode code);
// Writes the last error into the error log and leaves it set.
void QVPrintLastError();
// The entry QVPrintLastError writes for the last error (empty for code 0).
std::string QVLastErrorText();

// Length limits of the logs: a line is at most 1023 characters with its line
// break; longer lines are cut and still end with their line break.
const int QV_LOG_BUFFER_SIZE = 1024;

// Formats into 1023 characters at most, writes them and flushes; 0 when at
// least one byte was written, else 1.
int QVWriteToLog(CFile* file, const char* format, va_list args);
// One line to "Demo.log", which the first line of each run truncates.
int QVDemoLog(const char* format, ...) QV_PRINTF(1, 2);
// While silenced (a tool that is not the player: q3c), demo-log lines are
// dropped and the log is neither created nor truncated. Safe to call from a
// constructor that runs before every other static object's.
void QVSilenceDemoLog(bool bSilent);
// One line to "DizizeDa.log", created (and emptied) by the first error of a run.
int QVErrorLog(const char* format, ...) QV_PRINTF(1, 2);
// While silenced (q3c compiling: its script objects are built without a
// device, and what that makes them report is not the script's fault),
// error-log lines and error dialogs are dropped, the log is neither created
// nor emptied and nothing is echoed.
void QVSilenceErrorLog(bool bSilent);
// Every later error-log line is also written to this stream (null: to none),
// so that a run nobody watches, such as a capture, says its errors where its
// user reads.
void QVEchoErrorLog(FILE* pStream);
// A demo-log line that is dropped rather than written where writing it would
// reopen, and so empty, a demo log that was closed earlier in this run.
int QVDemoLogNoTruncate(const char* format, ...) QV_PRINTF(1, 2);
// Accepts diagnostics and writes nothing.
int QVDebugLog(const char* format, ...) QV_PRINTF(1, 2);
// 1 when the log is not open or cannot be closed; a later line opens it anew.
int QVCloseDemoLog();
int QVCloseErrorLog();
// The modal error dialog; 0 when it was shown and closed, 1 when none could be
// shown (the text then goes to standard error and the error log).
int QVErrorMsg(const char* format, ...) QV_PRINTF(1, 2);
void _QVAssert(bool condition, const char* expression, const char* file, int line);

// The demo log's file; empty until its first line.
extern scoped_ptr<CFile> g_pCLog;

// Owner of the error dialog, set by the window.
extern HINSTANCE g_hInstance;
extern HWND g_hWnd;
// Resource numbers of the error dialog and its picture.
extern int g_iErrorDlgID;
extern int g_iErrorQuorID;

// The default archive and its password.
extern char g_cRARName[12];
extern char g_cRARPW[4];

// The whole file in a memory block of the library (reused by the next load of
// the same kind): from the working directory, else from the archive; null when
// neither has it (last error 3). managed: whether the block still owns the
// buffer of its previous load and must free it now.
CMemBlock* QVLoadFile(const char* archive, const char* file, const char* password, bool managed);
CMemBlock* QVLoadFile(const char* file, bool managed);
// Called with the name of every file QVLoadFile is asked for, before it
// looks for it, whether it is then found on disk, in the archive or nowhere
// (null: no one), so that the player can watch what a demo loads.
typedef void (*QVLoadObserver)(const char* file);
void QVSetLoadObserver(QVLoadObserver observer);
// The archive block, filled with the entry or empty when extraction failed.
CMemBlock& ExtractFileFromRARArchive(const char* archive, const char* file, const char* password, bool managed);

}  // namespace qvcommon
