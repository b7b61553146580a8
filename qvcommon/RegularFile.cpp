// Regular files opened for reading without blocking on the open.
#include "qvcommon/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace qvcommon {

FILE* QVOpenRegularFile(const char* path, const char* mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  // Not blocking: a FIFO opens at once, without its writer, and is then
  // refused like any other file that is not regular.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0)
    error = errno;
  else if (S_ISDIR(st.st_mode))
    error = EISDIR;
  else if (!S_ISREG(st.st_mode))
    error = QV_ENOTREGULAR;
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    error = errno;
  FILE* pFile = error ? nullptr : fdopen(fd, mode);
  if (!pFile) {
    if (!error) error = errno;
    close(fd);
    errno = error;
  }
  return pFile;
}

bool QVReadRegularFile(const char* path, std::string& data) {
  data.clear();
  FILE* pFile = QVOpenRegularFile(path, "rb");
  if (!pFile) return false;
  char acBuffer[65536];
  size_t n;
  while ((n = std::fread(acBuffer, 1, sizeof(acBuffer), pFile)) > 0) data.append(acBuffer, n);
  const int error = std::ferror(pFile) ? (errno ? errno : EIO) : 0;
  std::fclose(pFile);
  errno = error;
  return error == 0;
}

const char* QVFileErrorText(int error) { return error == QV_ENOTREGULAR ? "not a regular file" : std::strerror(error); }

}  // namespace qvcommon
