// Opening files for reading without ever waiting: only regular files are
// opened, so that a FIFO or a device under a demo file's name cannot hold the
// player up (opening a FIFO waits for a writer, and no signal ends that wait).
#pragma once

#include <cstdio>
#include <string>

namespace qvcommon {

// errno for a path that is there but is no regular file nor folder (a FIFO,
// a device, a socket); no system error number says that.
constexpr int QV_ENOTREGULAR = 0x7001;

// fopen of a regular file for reading ("r" or "rb"). Null with errno set when
// it cannot: EISDIR for a folder, QV_ENOTREGULAR for anything else that is
// not a regular file.
FILE* QVOpenRegularFile(const char* path, const char* mode = "rb");
// The whole regular file; false with errno set as above, or by the read.
bool QVReadRegularFile(const char* path, std::string& data);
// The system's text for an error number, and "not a regular file" for
// QV_ENOTREGULAR.
const char* QVFileErrorText(int error);

}  // namespace qvcommon
