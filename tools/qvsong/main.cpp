// qvsong: builds a tracker module from a song description.
//   qvsong SONG.txt OUT.mod
#include "tools/common/ToolFile.h"
#include "tools/qvsong/Song.h"

#include <cstdio>
#include <fstream>
#include <iostream>

// Exits with 2 for a usage error and 1 when reading, parsing or writing fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qvsong SONG.txt OUT.mod\n";
    return 2;
  }
  std::vector<uint8_t> text;
  std::string strError;
  if (!QVToolReadFile(argv[1], text, strError)) {
    std::cerr << "qvsong: " << argv[1] << ": " << strError << "\n";
    return 1;
  }
  qvsong::SSong song;
  if (!qvsong::ParseSong(std::string(text.begin(), text.end()), song, strError)) {
    // strError from ParseSong already begins with "line N:", so only the file name is added.
    std::cerr << argv[1] << ": " << strError << "\n";
    return 1;
  }
  std::vector<uint8_t> v = qvsong::BuildModule(song);
  // The bytes go to a temporary file first, and OUT.mod is renamed into place only after the whole
  // module is written and flushed.
  std::string strTemp = std::string(argv[2]) + ".tmp";
  {
    // The stream is closed at the end of this block, before the rename.
    std::ofstream out(strTemp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
    if (!out.flush()) {
      std::cerr << "qvsong: cannot write '" << strTemp << "'\n";
      std::remove(strTemp.c_str());
      return 1;
    }
  }
  if (std::rename(strTemp.c_str(), argv[2]) != 0) {
    std::cerr << "qvsong: cannot write '" << argv[2] << "'\n";
    std::remove(strTemp.c_str());
    return 1;
  }
  int nMs = qvsong::SongLengthMs(song);
  // Prints whole seconds and tenths. For example, 7680 ms prints as 7.6 s.
  std::cout << argv[2] << ": " << v.size() << " bytes, " << song.vOrder.size() << " patterns in order, " << nMs / 1000
            << "." << (nMs % 1000) / 100 << " s\n";
  return 0;
}
