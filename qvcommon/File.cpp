// CFile over stdio, with every stream registered in the shared file table.
#include "qvcommon/File.h"

#include "qvcommon/RegularFile.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "qvcommon/QVCommon.h"

namespace qvcommon {

namespace {

// Name that GetFileName returns while the object holds no stream, and again after each Close that
// drops its stream.
const char kNoName[] = "<N/A>";

}  // namespace

// Every object takes the same process lock and table, so all CFile objects share one registry of
// open paths.
CFile::CFile()
    : m_pStream(nullptr), m_pLock(CFileManager::GetProcessLock()), m_pFileManager(CFileManager::GetProcessTable()) {
  std::strcpy(m_cFileName, kNoName);
}

CFile::~CFile() {
  {
    std::lock_guard<std::recursive_mutex> lock(*m_pLock);
    // A zero count means no entry is in use, so this object has nothing registered either, and the
    // Close below only returns 2.
    if (m_pFileManager->GetOpenCount() == 0) QVDemoLogNoTruncate("Shutting down file management sys...");
  }
  // Only 1 is an error here; 2 (no stream, or a share given up) is normal when an object is
  // destroyed.
  if (Close() == 1) QVErrorLog("ERROR: Could not close file pointer to file '%s'!", m_cFileName);
}

int CFile::Open(const char* path, const char* mode, int) {
  if (!path || !mode) {
    QVSetLastError(QV_ERR_NULL_POINTER);
    _QVSetErrorPos("File", __LINE__);
    return 1;
  }
  std::unique_lock<std::recursive_mutex> lock(*m_pLock);
  // An object that already holds a stream first gives up its share, then opens again. The lock is
  // released before Close and the repeated Open, which each take it again.
  if (m_pStream) {
    lock.unlock();
    Close();
    return Open(path, mode);
  }
  // A longer path would not fit the table entry; refuse it rather than
  // register a cut name that another path could match.
  if (std::strlen(path) > (size_t)QV_MAX_MANAGED_PATH) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("ERROR: CFile::Open: the path is %zu characters long, more than %d: '%s'",
                                    std::strlen(path), QV_MAX_MANAGED_PATH, path);
    return 1;
  }
  // -1 means no entry matches the path (compared without case), so a new stream is opened.
  // Otherwise the entry's stream is joined as it is, with the first opener's mode and position.
  int index = m_pFileManager->GetIndex(path);
  FILE* stream = nullptr;
  if (index == -1) {
    // Reading opens regular files only: a folder reads nothing a caller
    // could use, and a FIFO would wait for a writer.
    const bool bRead = mode[0] == 'r' && !std::strchr(mode, '+');
    stream = bRead ? QVOpenRegularFile(path, mode) : std::fopen(path, mode);
    const int error = stream ? 0 : errno;
    if (!stream) {
      QVSetAdditionalErrorInformation("File: %s %s(%d): %s", path, "File", 168, QVFileErrorText(error));
      QVSetLastError(QV_ERR_CANNOT_OPEN);
      // The system's reason stays readable for the caller.
      errno = error;
      return 1;
    }
  } else {
    stream = m_pFileManager->GetFP(index);
  }
  // For a joined entry OnOpenFile returns 1 and the object goes on. Result 2 comes only for a new
  // entry when all slots are in use, and then the stream just opened is closed.
  if (m_pFileManager->OnOpenFile(index, path, stream) == 2) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("FATAL ERROR: Could not register file '%s' at the filemanager!", path);
    std::fclose(stream);
    return 1;
  }
  m_pStream = stream;
  // The length check above keeps the path within the 255 characters a table entry holds, well
  // inside the name buffer.
  std::strcpy(m_cFileName, path);
  return 0;
}

int CFile::Close() {
  std::lock_guard<std::recursive_mutex> lock(*m_pLock);
  // An object without a stream gets the same 2 as one that only gave up a share.
  if (!m_pStream) return 2;
  switch (m_pFileManager->OnCloseFile(m_pStream)) {
    case 1:
      m_pStream = nullptr;
      std::strcpy(m_cFileName, kNoName);
      // Another object still uses the stream, so it stays open with its position; only this object
      // lets go.
      return 2;
    case 2:
      QVSetLastError(QV_ERR_SPECIFIC);
      QVSetAdditionalErrorInformation(
          "ERROR: Could not close file '%s' with filepointer 0x%lX!\n"
          "Filepointer was not found in CFileManager's database!",
          m_cFileName, (unsigned long)(uintptr_t)m_pStream);
      // The stream is not in the table, so the object keeps it and its name.
      return 1;
    default:
      break;
  }
  // The entry is gone even if fclose fails: the stream is unusable either way.
  FILE* stream = m_pStream;
  m_pStream = nullptr;
  std::strcpy(m_cFileName, kNoName);
  return std::fclose(stream) == 0 ? 0 : 1;
}

void CFile::SetNotOpenError(const char* operation) const {
  QVSetLastError(QV_ERR_INVALID_HANDLE);
  QVSetAdditionalErrorInformation("ERROR: CFile::%s on a file that is not open.", operation);
}

unsigned CFile::Read(void* buffer, unsigned count) {
  std::lock_guard<std::recursive_mutex> lock(*m_pLock);
  if (!m_pStream) {
    SetNotOpenError("Read");
    return 0;
  }
  // A count of 0 skips fread, so buffer may then be null. A short read still returns what arrived:
  // asking for 100 bytes and getting 40 returns 40 and sets the error.
  size_t got = count ? std::fread(buffer, 1, count, m_pStream) : 0;
  if (got < count) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation(
        "ERROR: CFile::Read could not fill the provided buffer with enough data. file: '%s'", m_cFileName);
  }
  return (unsigned)got;
}

unsigned CFile::Write(const void* data, unsigned count) {
  std::lock_guard<std::recursive_mutex> lock(*m_pLock);
  if (!m_pStream) {
    SetNotOpenError("Write");
    return 0;
  }
  return count ? (unsigned)std::fwrite(data, 1, count, m_pStream) : 0;
}

int CFile::Seek(long offset, int origin) {
  std::lock_guard<std::recursive_mutex> lock(*m_pLock);
  if (!m_pStream) {
    SetNotOpenError("Seek");
    return -1;
  }
  int whence = origin == QV_SEEK_SET ? SEEK_SET : origin == QV_SEEK_CUR ? SEEK_CUR : SEEK_END;
  // The range check decides; an origin outside 0..2 is rejected before the whence worked out above
  // is used.
  if (origin < QV_SEEK_SET || origin > QV_SEEK_END) {
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    _QVSetErrorPos("File", __LINE__);
    return -1;
  }
  return std::fseek(m_pStream, offset, whence);
}

long CFile::Tell() {
  std::lock_guard<std::recursive_mutex> lock(*m_pLock);
  if (!m_pStream) {
    SetNotOpenError("Tell");
    return -1;
  }
  return std::ftell(m_pStream);
}

int CFile::Flush() {
  std::lock_guard<std::recursive_mutex> lock(*m_pLock);
  // EOF is the value fflush itself gives on failure.
  if (!m_pStream) return EOF;
  return std::fflush(m_pStream);
}

long CFile::GetFileSize() {
  std::lock_guard<std::recursive_mutex> lock(*m_pLock);
  if (!m_pStream) return 0;
  // The position is saved and restored around the seek to the end: at position 12 in a 500-byte
  // file this returns 500 and leaves the stream at 12. Objects that share the stream see no
  // change, since the lock is held throughout.
  long pos = std::ftell(m_pStream);
  if (pos < 0 || std::fseek(m_pStream, 0, SEEK_END) != 0) return 0;
  long size = std::ftell(m_pStream);
  std::fseek(m_pStream, pos, SEEK_SET);
  return size < 0 ? 0 : size;
}

}  // namespace qvcommon
