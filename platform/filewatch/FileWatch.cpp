// File watching over inotify.
#include "platform/filewatch/FileWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {
// Written in place (each write, and the close after writing), created, or
// another file renamed over it; deleting counts too, so that a save by
// delete-and-create is seen even when the create comes later.
const uint32_t kEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_DELETE;
}  // namespace

// IN_NONBLOCK lets Poll drain the queue and return once it is empty. A failed init leaves m_iFd
// negative, which each method checks before doing anything.
CFileWatch::CFileWatch() { m_iFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }

CFileWatch::~CFileWatch() {
  if (m_iFd >= 0) close(m_iFd);
}

// "notes.txt" gives folder "." and name "notes.txt", and "/x" gives "/" and "x". "dir/" ends in a
// slash, so its name is empty and the split fails. realpath makes different spellings of one
// folder compare equal, and it fails when the folder does not exist.
bool CFileWatch::Split(const std::string& strPath, std::string& strDir, std::string& strName) {
  if (strPath.empty()) return false;
  const size_t nSlash = strPath.rfind('/');
  std::string strFolder = nSlash == std::string::npos ? "." : nSlash == 0 ? "/" : strPath.substr(0, nSlash);
  strName = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
  if (strName.empty()) return false;
  char acReal[PATH_MAX];
  if (!realpath(strFolder.c_str(), acReal)) return false;
  strDir = acReal;
  return true;
}

void CFileWatch::Add(const std::string& strPath) {
  std::string strDir, strName;
  if (m_iFd < 0 || !Split(strPath, strDir, strName)) return;
  // A file already added stops here. A new file whose folder is already watched only joins
  // m_Files, since one folder watch serves every file in it.
  if (!m_Files.insert({strDir, strName}).second) return;
  for (const auto& folder : m_Folders)
    if (folder.second == strDir) return;
  const int wd = inotify_add_watch(m_iFd, strDir.c_str(), kEvents);
  if (wd >= 0) m_Folders[wd] = strDir;
}

void CFileWatch::Clear() {
  for (const auto& folder : m_Folders) inotify_rm_watch(m_iFd, folder.first);
  m_Folders.clear();
  m_Files.clear();
}

bool CFileWatch::IsWatched(const std::string& strPath) const {
  std::string strDir, strName;
  return Split(strPath, strDir, strName) && m_Files.count({strDir, strName}) != 0;
}

bool CFileWatch::Poll() {
  if (m_iFd < 0) return false;
  bool bChanged = false;
  alignas(inotify_event) char acBuffer[16384];
  for (;;) {
    // Reads repeat until the nonblocking read reports nothing left or an error. A read interrupted
    // by a signal is simply retried.
    const ssize_t n = read(m_iFd, acBuffer, sizeof(acBuffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n;) {
      const auto* pEvent = reinterpret_cast<const inotify_event*>(acBuffer + i);
      // Each record is a header followed by len bytes of name, so the next record starts that far
      // on.
      i += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
      // The queue overflowed: something may have changed.
      if (pEvent->mask & IN_Q_OVERFLOW) bChanged = true;
      auto it = m_Folders.find(pEvent->wd);
      // Events with no name concern the watched folder itself and are skipped, as are events from
      // descriptors no longer in m_Folders.
      if (it == m_Folders.end() || pEvent->len == 0) continue;
      if (m_Files.count({it->second, std::string(pEvent->name)})) bChanged = true;
    }
  }
  return bChanged;
}
