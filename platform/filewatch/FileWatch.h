// Watches a set of files for changes through Linux inotify. The folder of each
// file is watched, not the file: editors often save by renaming a new file
// over the old one, which a watch on the old file would never see.
#pragma once

#include <map>
#include <set>
#include <string>

class CFileWatch {
 public:
  CFileWatch();
  ~CFileWatch();
  CFileWatch(const CFileWatch&) = delete;
  CFileWatch& operator=(const CFileWatch&) = delete;

  // False when the system gives no watch (the other calls then do nothing).
  bool IsOpen() const { return m_iFd >= 0; }

  // Adds a file, by a path relative to the working directory or absolute.
  void Add(const std::string& strPath);
  // Forgets every file.
  void Clear();
  bool IsWatched(const std::string& strPath) const;

  // Reads what happened since the last call, without waiting: true when a
  // watched file was written, created, or renamed or deleted in its place.
  bool Poll();

 private:
  // A path split into its folder (absolute, without the final slash) and name.
  static bool Split(const std::string& strPath, std::string& strDir, std::string& strName);

  int m_iFd = -1;
  std::map<int, std::string> m_Folders;                   // watch descriptor -> folder
  std::set<std::pair<std::string, std::string>> m_Files;  // (folder, name)
};
