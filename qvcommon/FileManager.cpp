// The process's table of open files and its lock.
#include "qvcommon/FileManager.h"

#include <strings.h>

#include <cstring>

namespace qvcommon {

// Every entry starts free, with an empty path and no stream; m_aFree, not the path, is what marks
// an entry as used.
CFileManager::CFileManager() : m_uUsed(0) {
  for (int i = 0; i < QV_MAX_MANAGED_FILES; ++i) {
    m_aFiles[i].path[0] = '\0';
    m_aFiles[i].count = 0;
    m_aFiles[i].stream = nullptr;
    m_aFree[i] = 1;
  }
}

CFileManager* CFileManager::GetProcessTable() {
  // Never destroyed: CFile objects of other static objects close at exit.
  static CFileManager* s_pTable = new CFileManager;
  return s_pTable;
}

std::recursive_mutex* CFileManager::GetProcessLock() {
  static std::recursive_mutex* s_pLock = new std::recursive_mutex;
  return s_pLock;
}

int CFileManager::GetIndex(const char* path) const {
  for (int i = 0; i < QV_MAX_MANAGED_FILES; ++i)
    if (!m_aFree[i] && strcasecmp(m_aFiles[i].path, path) == 0) return i;
  return -1;
}

int CFileManager::OnOpenFile(const char* path, FILE* stream) { return OnOpenFile(GetIndex(path), path, stream); }

int CFileManager::OnOpenFile(int index, const char* path, FILE* stream) {
  // Joining only raises the count; the path and stream arguments are not used.
  if (index != -1) {
    ++m_aFiles[index].count;
    return 1;
  }
  int slot = GetNextFreeStrucIndex();
  if (slot == -1) return 2;
  _sManagedFile& entry = m_aFiles[slot];
  m_aFree[slot] = 0;
  std::strncpy(entry.path, path, QV_MAX_MANAGED_PATH);
  // strncpy leaves a 255-character path unterminated, so the last byte is set here.
  entry.path[QV_MAX_MANAGED_PATH] = '\0';
  entry.stream = stream;
  entry.count = 1;
  ++m_uUsed;
  return 0;
}

int CFileManager::OnCloseFile(FILE* stream) {
  for (int i = 0; i < QV_MAX_MANAGED_FILES; ++i) {
    _sManagedFile& entry = m_aFiles[i];
    if (m_aFree[i] || entry.stream != stream) continue;
    // Entries are found by stream, not by path. With two sharers, the first close takes the count
    // from 2 to 1 and returns 1; the second frees the entry.
    if (--entry.count > 0) return 1;
    entry.path[0] = '\0';
    entry.stream = nullptr;
    m_aFree[i] = 1;
    --m_uUsed;
    return 0;
  }
  return 2;
}

int CFileManager::GetOpenCount() const {
  int n = 0;
  for (int i = 0; i < QV_MAX_MANAGED_FILES; ++i)
    if (m_aFiles[i].count != 0) ++n;
  return n;
}

int CFileManager::GetNextFreeStrucIndex() const {
  for (int i = 0; i < QV_MAX_MANAGED_FILES; ++i)
    if (m_aFree[i]) return i;
  return -1;
}

}  // namespace qvcommon
