// qvpack: packing a demo folder into stored entries that our reader and other
// readers of the format read back, with correct header and data CRCs; listing,
// testing and extracting; an old archive replaced only by a complete new one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "qvcommon/Crc32.h"
#include "qvcommon/RARArchive.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/FileContents.h"
#include "tests/common/OutsideFiles.h"
#include "tools/qvpack/Pack.h"

#include "tests/common/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using qvtest::ReadFile;
using qvtest::WriteFile;

using SRun = qvtest::SCommandResult;

// qvpack's exit status and what it printed.
SRun Qvpack(const std::string& args) { return qvtest::RunCommand(QV_BIN_DIR "/qvpack " + args + " 2>&1"); }

uint16_t Get16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
uint32_t Get32(const std::string& s, size_t at) { return Get16(s, at) | uint32_t(Get16(s, at + 2)) << 16; }

class QvpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A demo folder with a binary file in a subfolder, the player's logs and
    // a capture that must stay out, and a sound file that must not.
    std::string binary;
    for (int i = 0; i < 70000; ++i) binary += char((i * 7919) >> 5);
    WriteFile(m_Dir / "demo/script.q3", "demo packed\nprint hello\n");
    WriteFile(m_Dir / "demo/pics/Logo.png", binary);
    WriteFile(m_Dir / "demo/music/audio.wav", "RIFF");
    WriteFile(m_Dir / "demo/Demo.log", "log");
    WriteFile(m_Dir / "demo/DizizeDa.log", "errors");
    WriteFile(m_Dir / "demo/out/frame-000000.png", "png");
    WriteFile(m_Dir / "demo/out/audio.wav", "captured");
    // A capture without frame pictures: its video marks the folder.
    WriteFile(m_Dir / "demo/video/demo.mp4", "mp4");
    WriteFile(m_Dir / "demo/video/audio.wav", "captured");
    m_strBinary = binary;
  }
  std::string Path(const char* name) const { return (m_Dir / name).string(); }

  const qvtest::CTempFolder m_Temp{"qvpack"};
  const fs::path m_Dir = m_Temp.Path();
  std::string m_strBinary;
};

}  // namespace

TEST_F(QvpackTest, PacksADemoFolderWithoutItsLogsAndCaptures) {
  EXPECT_EQ(qvpack::DemoFiles(Path("demo"), Path("demo/demo.dat")),
            (std::vector<std::string>{"music/audio.wav", "pics/Logo.png", "script.q3"}));
  SRun r = Qvpack("-o " + Path("demo/demo.dat") + " -C " + Path("demo"));
  ASSERT_EQ(r.status, 0) << r.out;
  // Packing again does not take the archive itself in.
  r = Qvpack("-o " + Path("demo/demo.dat") + " -C " + Path("demo"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, Path("demo/demo.dat") + ": 3 files, " + std::to_string(m_strBinary.size() + 4 + 24) + " bytes\n");

  // Our reader gives every file back, under the folder's names.
  struct SCase {
    const char* name;
    std::string data;
  };
  const SCase cases[] = {
      {"pics/logo.png", m_strBinary}, {"SCRIPT.Q3", "demo packed\nprint hello\n"}, {"music\\audio.wav", "RIFF"}};
  for (const SCase& c : cases) {
    unsigned char* out = nullptr;
    unsigned size = 0;
    std::string reason;
    ASSERT_EQ(qvcommon::RARExtract(&out, &size, c.name, Path("demo/demo.dat").c_str(), "", &reason), 1) << reason;
    EXPECT_TRUE(std::string(reinterpret_cast<char*>(out), size) == c.data) << c.name;
    std::free(out);
  }
}

TEST_F(QvpackTest, HeadersCarryTheCrcsOfTheFormat) {
  ASSERT_EQ(Qvpack("-o " + Path("demo.dat") + " -C " + Path("demo")).status, 0);
  std::string a = ReadFile(Path("demo.dat"));
  ASSERT_EQ(a.substr(0, 7), std::string("Rar!\x1A\x07\x00", 7));
  // Every block's first two bytes are the low half of the CRC-32 of the rest
  // of its header; a file block's data follows with the CRC-32 in its header.
  size_t pos = 7;
  int files = 0;
  while (pos < a.size()) {
    uint16_t size = Get16(a, pos + 5);
    uint32_t crc = qvcommon::QVCrc32(0, a.data() + pos + 2, size - 2u);
    EXPECT_EQ(Get16(a, pos), crc & 0xFFFF) << "block at " << pos;
    size_t next = pos + size;
    if (uint8_t(a[pos + 2]) == 0x74) {
      uint32_t packed = Get32(a, pos + 7);
      EXPECT_EQ(packed, Get32(a, pos + 11)) << "stored";
      EXPECT_EQ(uint8_t(a[pos + 24]), 20) << "unpack version";
      EXPECT_EQ(uint8_t(a[pos + 25]), 0x30) << "method";
      EXPECT_EQ(Get32(a, pos + 16), qvcommon::QVCrc32(0, a.data() + next, packed));
      next += packed;
      ++files;
    }
    pos = next;
  }
  EXPECT_EQ(pos, a.size());
  EXPECT_EQ(files, 3);
}

TEST_F(QvpackTest, ListsTestsAndExtracts) {
  ASSERT_EQ(Qvpack("-o " + Path("demo.dat") + " -C " + Path("demo")).status, 0);
  SRun list = Qvpack("--list " + Path("demo.dat"));
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("     70000      70000  20   0x30 0x8000 "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("pics\\Logo.png  (extractable)"), std::string::npos) << list.out;
  SRun test = Qvpack("--test " + Path("demo.dat"));
  EXPECT_EQ(test.status, 0);
  EXPECT_EQ(test.out, "OK       music\\audio.wav\nOK       pics\\Logo.png\nOK       script.q3\n");
  ASSERT_EQ(Qvpack("--extract " + Path("demo.dat") + " pics/logo.png -o " + Path("logo.png")).status, 0);
  EXPECT_TRUE(ReadFile(Path("logo.png")) == m_strBinary);
  SRun missing = Qvpack("--extract " + Path("demo.dat") + " nothing.png -o " + Path("x"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(fs::exists(Path("x")));

  // A changed byte in the data: --test names the entry and fails.
  std::string bytes = ReadFile(Path("demo.dat"));
  bytes[bytes.size() - 5] ^= 0x10;
  WriteFile(Path("demo.dat"), bytes);
  test = Qvpack("--test " + Path("demo.dat"));
  EXPECT_EQ(test.status, 1);
  EXPECT_NE(test.out.find("FAILED   script.q3: its data does not match its CRC-32"), std::string::npos) << test.out;
  EXPECT_EQ(Qvpack("--help").status, 0);
  EXPECT_EQ(Qvpack("--list").status, 2);
}

TEST_F(QvpackTest, AFailedPackLeavesTheOldArchiveAsItWas) {
  ASSERT_EQ(Qvpack("-o " + Path("demo.dat") + " " + Path("demo/script.q3")).status, 0);
  const std::string old = ReadFile(Path("demo.dat"));
  SRun r = Qvpack("-o " + Path("demo.dat") + " " + Path("demo/script.q3") + " " + Path("demo/missing.jpg"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "qvpack: cannot read '" + Path("demo/missing.jpg") + "'\n");
  EXPECT_TRUE(ReadFile(Path("demo.dat")) == old);
  // Nothing but the archive and the demo folder: no half-written file beside it.
  int n = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(m_Dir)) n += e.path().filename() != "demo" ? 1 : 0;
  EXPECT_EQ(n, 1);
  // Files named on the command line are stored under their path as given.
  EXPECT_EQ(qvpack::StoredPath("./pics/a.png"), "pics/a.png");
  EXPECT_EQ(qvpack::StoredPath("/tmp/x/a.png"), "a.png");
  EXPECT_EQ(qvpack::StoredPath("../a.png"), "a.png");
}

TEST_F(QvpackTest, RefusesOperandsItCannotPackNamingThem) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  struct SCase {
    std::string args, out;
  };
  const SCase cases[] = {
      {Path("demo"),
       "cannot pack '" + Path("demo") + "': it is a folder (pack a demo folder with -C " + Path("demo") + ")"},
      {Path("fifo"), "cannot pack '" + Path("fifo") + "': it is not a regular file"},
      {"-C " + Path("missing"), "cannot pack '" + Path("missing") + "': No such file or directory"},
      {"-C " + Path("demo/script.q3"), "cannot pack '" + Path("demo/script.q3") + "': it is not a folder"},
  };
  for (const SCase& c : cases) {
    SRun r = Qvpack("-o " + Path("out.dat") + " " + c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.out, "qvpack: " + c.out + "\n") << c.args;
    EXPECT_FALSE(fs::exists(Path("out.dat"))) << c.args;
  }
}

// An entry whose header claims more than the archive holds is refused before
// its size is allocated: --test runs with allocations capped far below what
// the headers claim, and names each entry's fault.
TEST_F(QvpackTest, TestRefusesClaimedSizesBeforeAllocatingThem) {
  ASSERT_EQ(Qvpack("-o " + Path("one.dat") + " " + Path("demo/script.q3")).status, 0);
  const std::string good = ReadFile(Path("one.dat"));
  const size_t kBlock = 7 + 13;  // the marker and the main header come first
  ASSERT_EQ(uint8_t(good[kBlock + 2]), 0x74);
  struct SCase {
    uint32_t packed, unpacked;
    uint8_t method;
    const char* why;
  };
  const SCase cases[] = {
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0x30, "it is larger than 2 GiB"},
      {0x7FFFFFF0u, 0x7FFFFFF0u, 0x30, "the archive is damaged: the entry's data runs past the end"},
      {0x00100000u, 0x7FFFFFF0u, 0x33, "the archive is damaged: the entry's data runs past the end"},
  };
  for (const SCase& c : cases) {
    std::string bad = good;
    for (int i = 0; i < 4; ++i) {
      bad[kBlock + 7 + i] = char(c.packed >> 8 * i);
      bad[kBlock + 11 + i] = char(c.unpacked >> 8 * i);
    }
    bad[kBlock + 25] = char(c.method);
    WriteFile(Path("bad.dat"), bad);
    // What a memory limit does to an allocation of the claimed size: the
    // sanitizer's allocator refuses sizes above its cap with a crash, a
    // plain build's allocator under ulimit throws.
#if defined(__SANITIZE_ADDRESS__)
    const std::string cap = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=64 ";
#else
    const std::string cap = "ulimit -v 1000000; ";
#endif
    SRun r = qvtest::RunCommand(cap + QV_BIN_DIR "/qvpack --test " + Path("bad.dat") + " 2>&1");
    EXPECT_EQ(r.status, 1) << c.why;
    EXPECT_EQ(r.out.rfind(std::string("FAILED   script.q3: ") + c.why, 0), 0u) << r.out;
  }
}

TEST_F(QvpackTest, TestsRealArchivesWithTheirPassword) {
  QV_REQUIRE_OUTSIDE_FILES();
  const std::string rar = qvtest::OutsideFile("rar/");
  SRun r = Qvpack("--test --password password " + rar + "rar202-comment-psw.rar");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "OK       FILE1.TXT\nOK       FILE2.TXT\n");
  r = Qvpack("--test " + rar + "rar202-comment-psw.rar");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("FAILED   FILE1.TXT: it is encrypted and no password was given"), std::string::npos);
  r = Qvpack("--list " + rar + "seektest.rar");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("stest1.txt  (not extractable: it needs unpack version 29, newer than RAR 2.0)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("stest2.txt  (extractable)"), std::string::npos) << r.out;
}

TEST_F(QvpackTest, AnotherReaderOfTheFormatReadsWhatItWrites) {
  if (std::system("command -v bsdtar >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no other reader of the format installed (bsdtar)";
  ASSERT_EQ(Qvpack("-o " + Path("demo.dat") + " -C " + Path("demo")).status, 0);
  std::string cmd = "cd " + m_Dir.string() + " && mkdir -p other && bsdtar -xf demo.dat -C other";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(ReadFile(Path("other/pics/Logo.png")) == m_strBinary);
  EXPECT_EQ(ReadFile(Path("other/script.q3")), "demo packed\nprint hello\n");
  EXPECT_EQ(ReadFile(Path("other/music/audio.wav")), "RIFF");
}
