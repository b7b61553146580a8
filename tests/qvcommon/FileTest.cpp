// CFile and the process's table of open files: sharing, limits, failures.
#include <dirent.h>

#include <cstring>
#include <thread>

#include "TempDirTest.h"
#include "qvcommon/File.h"

using namespace qvcommon;

class FileTest : public CTempDirTest {
 protected:
  // One table shared by every CFile in the process.
  static CFileManager* Table() { return CFileManager::GetProcessTable(); }

  // The count includes the directory's own descriptor and its dot entries, but only differences
  // between two counts are used, so these cancel.
  static int OpenDescriptors() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d)) ++n;
    closedir(d);
    return n;
  }
};

// Paths that differ only in case share one table entry and one FILE*, so the entry counts two
// openers.
TEST_F(FileTest, SamePathInAnyCaseSharesOneStreamAndEntry) {
  WriteFile("data.txt", "abcdef");
  CFile first, second;
  ASSERT_EQ(first.Open("data.txt", "rb"), 0);
  ASSERT_EQ(second.Open("DATA.TXT", "rb"), 0);
  EXPECT_EQ(first.GetFP(), second.GetFP());
  int index = Table()->GetIndex("Data.Txt");
  ASSERT_NE(index, -1);
  EXPECT_EQ(Table()->GetOpenCount(index), 2);

  char c;
  first.Read(&c, 1);
  second.Read(&c, 1);
  // Each Read advances the one shared stream, so the second object reads 'b'.
  EXPECT_EQ(c, 'b') << "the position is shared";

  // Close returns 2 while another object still holds the entry, and 0 when the last holder closes
  // it and the entry is removed. A never-opened object also gets 2.
  EXPECT_EQ(first.Close(), 2);
  EXPECT_FALSE(first.IsOpen());
  EXPECT_STREQ(first.GetFileName(), "<N/A>");
  EXPECT_EQ(second.Read(&c, 1), 1u) << "the stream stays open for the other";
  EXPECT_EQ(second.Close(), 0);
  EXPECT_EQ(Table()->GetIndex("data.txt"), -1);
}

// The information holds the path and the system's error text. The try_lock runs in another thread,
// since a lock type that allows re-entry would let this thread succeed anyway.
TEST_F(FileTest, MissingFileFailsWithCodeThirteenAndFreesTheLock) {
  CFile file;
  EXPECT_EQ(file.Open("missing.txt", "rb"), 1);
  EXPECT_EQ(QVGetLastError(), QV_ERR_CANNOT_OPEN);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "File: missing.txt File(168): No such file or directory");
  bool locked = false;
  std::thread([&] {
    locked = CFileManager::GetProcessLock()->try_lock();
    if (locked) CFileManager::GetProcessLock()->unlock();
  }).join();
  EXPECT_TRUE(locked);
}

TEST_F(FileTest, UnknownOpenModeFailsLikeAnUnopenableFile) {
  WriteFile("data.txt", "x");
  CFile file;
  EXPECT_EQ(file.Open("data.txt", "q"), 1);
  EXPECT_EQ(QVGetLastError(), QV_ERR_CANNOT_OPEN);
}

// A never-opened object leaves the table count alone. Read reports QV_ERR_INVALID_HANDLE, and the
// other calls return 0 or -1. Nothing creates the error log.
TEST_F(FileTest, ObjectThatNeverOpenedLeavesTableAndErrorLogAlone) {
  uint32_t used = Table()->GetUsedCount();
  {
    CFile file;
    EXPECT_EQ(file.Close(), 2);
    EXPECT_EQ(Table()->GetUsedCount(), used);
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(QVGetLastError(), QV_ERR_INVALID_HANDLE);
    EXPECT_EQ(file.Write("ab", 2), 0u);
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetFileSize(), 0);
  }
  EXPECT_FALSE(Exists("DizizeDa.log"));
}

// The loop fills the slots still free up to QV_MAX_MANAGED_FILES; entries already in use stay
// counted. The next new path is refused with QV_ERR_SPECIFIC, and the stream opened for it is
// closed again.
TEST_F(FileTest, TableHoldsTwoHundredFiftySixFilesAndRefusesMore) {
  std::vector<std::unique_ptr<CFile>> files;
  uint32_t used = Table()->GetUsedCount();
  for (uint32_t i = used; i < QV_MAX_MANAGED_FILES; ++i) {
    files.push_back(std::make_unique<CFile>());
    ASSERT_EQ(files.back()->Open(("f" + std::to_string(i)).c_str(), "w"), 0) << i;
  }
  EXPECT_EQ(Table()->GetNextFreeStrucIndex(), -1);
  int descriptors = OpenDescriptors();
  CFile extra;
  EXPECT_EQ(extra.Open("one-too-many", "w"), 1);
  EXPECT_EQ(QVGetLastError(), QV_ERR_SPECIFIC);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(),
               "FATAL ERROR: Could not register file 'one-too-many' at the filemanager!");
  EXPECT_EQ(OpenDescriptors(), descriptors) << "the refused stream is closed again";
  // A path already in the table still joins its entry.
  CFile joined;
  // A path already registered joins its entry without needing a free slot.
  EXPECT_EQ(joined.Open("f255", "w"), 0);
  // Dropping the other objects leaves joined as the last holder, so its Close returns 0 and the
  // count returns to its start.
  files.clear();
  EXPECT_EQ(joined.Close(), 0);
  EXPECT_EQ(Table()->GetUsedCount(), used);
}

// A path of exactly QV_MAX_MANAGED_PATH characters is accepted; one more is refused with
// QV_ERR_SPECIFIC.
TEST_F(FileTest, PathLongerThanAnEntryIsRefusedNotCut) {
  std::string fits(QV_MAX_MANAGED_PATH, 'p');
  std::string tooLong = fits + "q";
  CFile file;
  ASSERT_EQ(file.Open(fits.c_str(), "w"), 0);
  EXPECT_NE(Table()->GetIndex(fits.c_str()), -1);
  file.Close();
  std::filesystem::remove(fits);
  EXPECT_EQ(file.Open(tooLong.c_str(), "w"), 1);
  EXPECT_EQ(QVGetLastError(), QV_ERR_SPECIFIC);
  EXPECT_NE(std::strstr(QVGetAdditionalErrorInformation(), "more than 255"), nullptr);
  // The refused path must not have been opened under its first 255 characters.
  EXPECT_FALSE(Exists(tooLong.substr(0, 255))) << "nothing created under a cut name";
}

TEST_F(FileTest, ShortReadReportsTheFileAndSizeKeepsThePosition) {
  WriteFile("five.bin", "12345");
  CFile file;
  ASSERT_EQ(file.Open("five.bin", "rb"), 0);
  ASSERT_EQ(file.Seek(2, 0), 0);
  // GetFileSize leaves the position at 2.
  EXPECT_EQ(file.GetFileSize(), 5);
  EXPECT_EQ(file.Tell(), 2);
  char buffer[16];
  // A short read returns the bytes it got, 3 of 10, and reports QV_ERR_SPECIFIC with the file
  // name.
  EXPECT_EQ(file.Read(buffer, 10), 3u);
  EXPECT_EQ(std::string(buffer, 3), "345");
  EXPECT_EQ(QVGetLastError(), QV_ERR_SPECIFIC);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(),
               "ERROR: CFile::Read could not fill the provided buffer with enough data. file: 'five.bin'");
}

// Opening an object that is already open first closes its old file, whose entry leaves the table.
TEST_F(FileTest, ReopeningAnOpenObjectClosesItsFirstFile) {
  WriteFile("a.bin", "a");
  WriteFile("b.bin", "b");
  CFile file;
  ASSERT_EQ(file.Open("a.bin", "rb"), 0);
  ASSERT_EQ(file.Open("b.bin", "rb"), 0);
  EXPECT_EQ(Table()->GetIndex("a.bin"), -1);
  EXPECT_STREQ(file.GetFileName(), "b.bin");
}
