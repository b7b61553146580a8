// QVLoadFile: a whole file into one of the library's two memory blocks, from
// the working directory or else from the archive.
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <string>

#include "qvcommon/File.h"
#include "qvcommon/MemBlock.h"
#include "qvcommon/QVCommon.h"
#include "qvcommon/RARArchive.h"
#include "qvcommon/RegularFile.h"

namespace qvcommon {

char g_cRARName[12] = "demo.dat";
char g_cRARPW[4] = "";

namespace {

CMemBlock& DiskBlock() {
  static CMemBlock s_block;
  return s_block;
}

CMemBlock& ArchiveBlock() {
  static CMemBlock s_block;
  return s_block;
}

QVLoadObserver g_pLoadObserver = nullptr;

}  // namespace

CMemBlock* QVLoadFile(const char* archive, const char* file, const char* password, bool managed) {
  if (!file || !archive) {
    QVSetLastError(QV_ERR_NULL_POINTER);
    _QVSetErrorPos("QVCommon", __LINE__);
    return nullptr;
  }
  // Every file asked for, found or not: one that is missing or unreadable
  // now may be saved later, and that is a change the player must see.
  if (g_pLoadObserver) g_pLoadObserver(file);
  bool onDisk;
  int diskError = 0;
  {
    CFile probe;
    onDisk = probe.Open(file, "rb") == 0;
    if (!onDisk) diskError = errno;
  }
  if (onDisk) {
    CMemBlock& disk = DiskBlock();
    disk.SetManagedMode(managed);
    if (disk.Open(file, "loadfromfile", 0) == 0 && disk.GetPtr()) {
      QVDemoLog("QVCOMMON: Loading file '%s' from disk.", file);
      return &disk;
    }
    disk.Open(nullptr, "memoryblock", 0);
    return nullptr;
  }
  QVResetLastError();
  CMemBlock& packed = ExtractFileFromRARArchive(archive, file, password, managed);
  if (packed.GetPtr()) {
    QVDemoLog("QVCOMMON: Loading file '%s' from archive '%s'", file, archive);
    return &packed;
  }
  // There, but not to be read (no permission, a folder): say so, rather
  // than that it does not exist.
  if (diskError != ENOENT && diskError != ENOTDIR && diskError != 0) {
    QVSetLastError(QV_ERR_CANNOT_OPEN);
    QVSetAdditionalErrorInformation("Could not open file '%s': %s.", file, QVFileErrorText(diskError));
    return nullptr;
  }
  char cwd[256];
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
  QVSetLastError(QV_ERR_FILE_NOT_FOUND);
  QVSetAdditionalErrorInformation(
      "Could not find file '%s'.File does not exist in the current directory '%s' nor in the "
      "archive '%s'.",
      file, cwd, archive);
  return nullptr;
}

void QVSetLoadObserver(QVLoadObserver observer) { g_pLoadObserver = observer; }

CMemBlock* QVLoadFile(const char* file, bool managed) { return QVLoadFile(g_cRARName, file, g_cRARPW, managed); }

CMemBlock& ExtractFileFromRARArchive(const char* archive, const char* file, const char* password, bool managed) {
  CMemBlock& block = ArchiveBlock();
  block.SetManagedMode(managed);
  unsigned char* data = nullptr;
  unsigned size = 0;
  std::string reason;
  if (RARExtract(&data, &size, file, archive, password, &reason)) {
    block.Open(reinterpret_cast<const char*>(data), "memoryblock", int(size));
    block.SetManagedMode(true);
    return block;
  }
  // A missing archive or entry is reported by the caller; an archive or entry
  // that is there but cannot be read is worth its own line.
  if (!reason.empty())
    QVErrorLog("QVCOMMON: Could not extract '%s' from archive '%s': %s", file, archive, reason.c_str());
  QVSetLastError(QV_ERR_SPECIFIC);
  QVSetAdditionalErrorInformation(
      "Failed at extracting file '%s' from RAR archive '%s'! (did you really use the OLD RAR "
      "Format (Winrar<=2.90)?)",
      file, archive);
  block.Open(nullptr, "memoryblock", 0);
  return block;
}

}  // namespace qvcommon
