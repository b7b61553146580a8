// Finding the bundled demo from the player's own location.
#include "qvdemo/shell/BundledDemo.h"

#include <filesystem>
#include <system_error>

namespace qvdemo {

namespace {

namespace fs = std::filesystem;

bool IsDemo(const fs::path& dir) {
  std::error_code error;
  return fs::is_regular_file(dir / "script.q3", error);
}

}  // namespace

std::string QVBundledDemoDir(const std::string& strExecutable) {
  std::error_code error;
  const fs::path bin = fs::weakly_canonical(strExecutable, error).parent_path();
  const fs::path installed = (bin / ".." / "share/qvdemo/demo").lexically_normal();
  if (IsDemo(installed)) return installed.string();
  // A build tree's player, which knows the repository it was built from.
  const fs::path source = fs::path(QV_SOURCE_DIR) / "examples/demo";
  if (IsDemo(source)) return source.string();
  return "";
}

std::string QVBundledDemoDir() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : QVBundledDemoDir(self.string());
}

}  // namespace qvdemo
