// CFile: a buffered standard I/O stream registered in the process's table of
// open files; objects opening the same path share one stream and position.
#pragma once

#include <cstdio>
#include <mutex>

#include "qvcommon/FileManager.h"
#include "qvcommon/IODevice.h"

namespace qvcommon {

const int QV_FILE_NAME_SIZE = 1024;

// Every operation that touches the stream or the table holds the table's lock.
class CFile : public IIODevice {
 public:
  CFile();
  CFile(const CFile& other) = default;
  CFile& operator=(const CFile& other) = default;
  virtual ~CFile();

  // fopen mode string; the size is ignored. Joins the stream of an object that
  // has the path open already. 0 on success, 1 on failure.
  int Open(const char* path, const char* mode, int size = 0) override;
  // 0: the stream was closed; 2: this object's share was given up (or it held
  // none); 1: failure.
  int Close() override;
  // Sets last error 2 when fewer bytes than asked came.
  unsigned Read(void* buffer, unsigned count) override;
  unsigned Write(const void* data, unsigned count) override;
  int Seek(long offset, int origin) override;
  long Tell() override;
  int Flush();
  // 0 when nothing is open or the size cannot be read.
  long GetFileSize();

  bool IsOpen() const { return m_pStream != nullptr; }
  const char* GetFileName() const { return m_cFileName; }
  FILE* GetFP() const { return m_pStream; }

 private:
  // Sets the last error for an operation on an object that holds no stream.
  void SetNotOpenError(const char* operation) const;

  FILE* m_pStream;
  char m_cFileName[QV_FILE_NAME_SIZE];
  std::recursive_mutex* m_pLock;
  CFileManager* m_pFileManager;
};

}  // namespace qvcommon
