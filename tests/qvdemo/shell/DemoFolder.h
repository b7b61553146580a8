// A demo folder for the player's tests: a fresh temporary folder that the test
// works in, with a short module for the clock, and helpers to save files into
// it as editors do.
#pragma once

#include "qvcommon/QVCommon.h"
#include "tests/common/FileContents.h"
#include "tools/qvsong/Song.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/TempFolder.h"

namespace qvtest {

namespace fs = std::filesystem;

// A looping module of four notes (7.68 s), so that the clock of a demo that
// plays it runs.
inline void WriteShortSong(const fs::path& path) {
  qvsong::SSong song;
  std::string error;
  ASSERT_TRUE(qvsong::ParseSong("sample a square cycle 32 volume 40\npattern p step 16\n  1 a : C4 E4 G4 C5\norder p\n",
                                song, error))
      << error;
  std::vector<uint8_t> bytes = qvsong::BuildModule(song);
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// As editors save: a new file renamed over the old one.
inline void SaveFile(const fs::path& path, const std::string& text) {
  const fs::path temp = path.string() + ".new";
  std::ofstream(temp, std::ios::binary) << text;
  fs::rename(temp, path);
}

class DemoFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Old = fs::current_path();
    fs::current_path(m_Dir);
    qvcommon::QVCloseDemoLog();
    qvcommon::QVCloseErrorLog();
    ASSERT_NO_FATAL_FAILURE(WriteShortSong(m_Dir / "song.mod"));
  }
  void TearDown() override {
    qvcommon::QVCloseDemoLog();
    qvcommon::QVCloseErrorLog();
    fs::current_path(m_Old);
  }
  // The bundled demo's files, without the logs of a run in the source folder.
  void CopyBundledDemo() {
    for (const fs::directory_entry& e : fs::directory_iterator(QV_SOURCE_DIR "/examples/demo"))
      if (e.path().extension() != ".log")
        fs::copy_file(e.path(), m_Dir / e.path().filename(), fs::copy_options::overwrite_existing);
  }
  fs::path m_Old;
  const CTempFolder m_Temp{"qvshell"};
  const fs::path m_Dir = m_Temp.Path();
};

}  // namespace qvtest
