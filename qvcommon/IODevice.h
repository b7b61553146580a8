// IIODevice: the device interface every file and memory input of the system
// goes through (CFile, CMemBlock).
#pragma once

namespace qvcommon {

// Origins of Seek.
const int QV_SEEK_SET = 0;
const int QV_SEEK_CUR = 1;
const int QV_SEEK_END = 2;

// No virtual destructor: devices are deleted through their own classes.
class IIODevice {
 public:
  virtual int Seek(long offset, int origin) = 0;
  // -1 on failure.
  virtual long Tell() = 0;
  virtual unsigned Write(const void* data, unsigned count) = 0;
  virtual unsigned Read(void* buffer, unsigned count) = 0;
  virtual int Close() = 0;
  virtual int Open(const char* name, const char* mode, int size) = 0;

 protected:
  ~IIODevice() = default;
};

}  // namespace qvcommon
