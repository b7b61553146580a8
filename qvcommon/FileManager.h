// CFileManager: the table of open files that every CFile of the process
// shares, so that opening a path that is already open joins its stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace qvcommon {

const int QV_MAX_MANAGED_FILES = 256;
// A path fills at most 255 characters of an entry plus its terminator.
const int QV_MAX_MANAGED_PATH = 255;

struct _sManagedFile {
  char path[QV_MAX_MANAGED_PATH + 1];  // empty when the entry is free
  uint32_t count;                      // CFile objects sharing the stream
  FILE* stream;
};

// All operations expect the caller to hold GetProcessLock().
class CFileManager {
 public:
  CFileManager();

  // The one table of the process and the recursive lock that guards it. Both
  // outlive every static object, so files closed at exit still find them.
  static CFileManager* GetProcessTable();
  static std::recursive_mutex* GetProcessLock();

  // Index of the entry in use whose path equals path without regard to case, or -1.
  int GetIndex(const char* path) const;
  // 0: a new entry; 1: joined entry index; 2: the table is full.
  int OnOpenFile(const char* path, FILE* stream);
  int OnOpenFile(int index, const char* path, FILE* stream);
  // 0: the entry was freed; 1: others still use the stream; 2: unknown stream.
  int OnCloseFile(FILE* stream);

  // Entries whose count is not 0.
  int GetOpenCount() const;
  int GetOpenCount(int index) const { return (int)m_aFiles[index].count; }
  FILE* GetFP(int index) const { return m_aFiles[index].stream; }
  _sManagedFile* GetStruc(int index) { return &m_aFiles[index]; }
  // Lowest free index, -1 when none.
  int GetNextFreeStrucIndex() const;
  uint32_t GetUsedCount() const { return m_uUsed; }

 private:
  _sManagedFile m_aFiles[QV_MAX_MANAGED_FILES];
  uint8_t m_aFree[QV_MAX_MANAGED_FILES];  // 1 = free
  uint32_t m_uUsed;
};

}  // namespace qvcommon
