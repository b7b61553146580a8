// Reading a tool's input file with plain system calls, so that every failure
// comes back with its errno instead of a stream's exception.
#include "tools/common/ToolFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

bool Fail(int iError, std::string& strReason) {
  strReason = std::strerror(iError);
  return false;
}

}  // namespace

bool QVToolReadFile(const std::string& strPath, std::vector<uint8_t>& bytes, std::string& strReason) {
  bytes.clear();
  int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(errno, strReason);
  struct stat st = {};
  int iError = 0;
  if (fstat(fd, &st) != 0)
    iError = errno;
  else if (S_ISDIR(st.st_mode))
    iError = EISDIR;
  uint8_t buffer[65536];
  while (iError == 0) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) iError = errno;
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(fd);
  if (iError != 0) {
    bytes.clear();
    return Fail(iError, strReason);
  }
  return true;
}
