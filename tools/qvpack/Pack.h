// What qvpack packs from a demo folder, and under which names.
#pragma once

#include <string>
#include <vector>

namespace qvpack {

// Every file below dir (relative paths with "/", sorted) except logs,
// captures (frame pictures and videos, with the sound beside them), hidden
// files, and the archive being written (output, a path as given on the
// command line).
std::vector<std::string> DemoFiles(const std::string& strDir, const std::string& strOutput);
// A file named on the command line as stored: the path as given, without
// "./"; only the file's name when the path is absolute or leads upwards.
std::string StoredPath(const std::string& strPath);
// The name an entry is stored under: folders separated by "\".
std::string ArchiveName(const std::string& strRelative);

}  // namespace qvpack
