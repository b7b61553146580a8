// Choosing a demo folder's files: the player's own outputs stay out.
#include "tools/qvpack/Pack.h"

#include <algorithm>
#include <filesystem>

namespace qvpack {

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool IsFrame(const std::string& name) { return name.rfind("frame-", 0) == 0 && EndsWith(name, ".png"); }

// The video a capture writes; the player never loads a video, so such a file
// is always a capture's.
bool IsVideo(const std::string& name) { return name == "demo.mp4"; }

// A folder a capture wrote into holds frame pictures or its video; its sound
// belongs to the capture too.
bool HoldsCapture(const fs::path& dir) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (IsFrame(name) || IsVideo(name)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> DemoFiles(const std::string& strDir, const std::string& strOutput) {
  std::vector<std::string> files;
  std::error_code ec;
  fs::path output = fs::weakly_canonical(strOutput, ec);
  std::string outputName = fs::path(strOutput).filename().string();
  fs::recursive_directory_iterator it(strDir, ec), end;
  for (; it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    std::string name = path.filename().string();
    if (name.empty() || name[0] == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    if (EndsWith(name, ".log") || IsFrame(name) || IsVideo(name) || fs::weakly_canonical(path, ec) == output) continue;
    // A temporary file of an archive being written ("demo.dat.XXXXXX").
    if (name.size() == outputName.size() + 7 && name.rfind(outputName + ".", 0) == 0) continue;
    if (name == "audio.wav" && HoldsCapture(path.parent_path())) continue;
    files.push_back(fs::relative(path, strDir).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string StoredPath(const std::string& strPath) {
  fs::path path = fs::path(strPath).lexically_normal();
  if (path.is_absolute() || path.empty() || *path.begin() == "..") return path.filename().string();
  return path.generic_string();
}

std::string ArchiveName(const std::string& strRelative) {
  std::string name = strRelative;
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

}  // namespace qvpack
