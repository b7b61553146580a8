// QVLoadFile: whole files from the working directory, or else from the archive,
// into the library's blocks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "RARFixture.h"
#include "TempDirTest.h"
#include "qvcommon/MemBlock.h"

using namespace qvcommon;

class LoadFileTest : public CTempDirTest {};

// A loose file comes back whole, with 10 bytes for "JFIF-bytes" and no error, and Demo.log holds
// exactly one line naming the disk as the source.
TEST_F(LoadFileTest, FileOnDiskIsLoadedWholeAndLogged) {
  WriteFile("loadscreen.jpg", "JFIF-bytes");
  CMemBlock* block = QVLoadFile("loadscreen.jpg", true);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->GetSize(), 10);
  EXPECT_EQ(std::memcmp(block->GetPtr(), "JFIF-bytes", 10), 0);
  EXPECT_EQ(QVGetLastError(), QV_OK);
  // ReadAll compares the whole log, so a disk load may write nothing else to it.
  EXPECT_EQ(ReadAll("Demo.log"), "QVCOMMON: Loading file 'loadscreen.jpg' from disk.\n");
  block->Close();
}

// With managed mode on, each load returns the same block, and the second load replaces the first
// one's contents rather than adding to them.
TEST_F(LoadFileTest, NextManagedLoadReusesTheBlockAndFreesThePrevious) {
  WriteFile("a.bin", "AAAA");
  WriteFile("b.bin", "BB");
  CMemBlock* a = QVLoadFile("a.bin", true);
  ASSERT_NE(a, nullptr);
  CMemBlock* b = QVLoadFile("b.bin", true);
  ASSERT_EQ(a, b);
  // The size drops from 4 to 2, so the block now describes only b.bin.
  EXPECT_EQ(a->GetSize(), 2);
  EXPECT_EQ(std::memcmp(a->GetPtr(), "BB", 2), 0);
  b->Close();
}

// A load with managed mode off still returns a block, but the buffer the earlier managed load
// filled stays readable and becomes the caller's to release.
TEST_F(LoadFileTest, UnmanagedLoadLeavesTheTakenOverBufferAlive) {
  WriteFile("first.png", "first");
  WriteFile("second.png", "second");
  CMemBlock* block = QVLoadFile("first.png", true);
  ASSERT_NE(block, nullptr);
  // The raw pointer is kept before the second load, as a caller taking over the buffer would keep
  // it.
  unsigned char* first = block->GetPtr();
  block = QVLoadFile("second.png", false);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(first, "first", 5), 0) << "the caller still owns the first buffer";
  EXPECT_EQ(std::memcmp(block->GetPtr(), "second", 6), 0);
  // Released with std::free, so the test expects that buffer to come from the malloc family.
  std::free(first);
  block->Close();
}

TEST_F(LoadFileTest, MissingFileIsNotFoundAndNamesWhereItLooked) {
  // A name found neither loose nor in demo.dat gives null, and its message names both places
  // searched, with its two sentences joined without a space.
  EXPECT_EQ(QVLoadFile("nowhere.q3", true), nullptr);
  EXPECT_EQ(QVGetLastError(), QV_ERR_FILE_NOT_FOUND);
  std::string expected = "Could not find file 'nowhere.q3'.File does not exist in the current directory '" +
                         std::filesystem::current_path().string() + "' nor in the archive 'demo.dat'.";
  // Only the first 255 characters are compared, because a long current path would push the message
  // past the length the stored information holds.
  EXPECT_EQ(std::string(QVGetAdditionalErrorInformation()), expected.substr(0, 255));
  EXPECT_FALSE(Exists("DizizeDa.log")) << "the caller prints";
}

// A managed load that fails on an empty file still works on the shared block: the block from the
// a.bin load is left with a null pointer, and the error is QV_ERR_SPECIFIC rather than not-found.
TEST_F(LoadFileTest, EmptyFileOnDiskGivesNullAndAnEmptyBlock) {
  WriteFile("a.bin", "AAAA");
  CMemBlock* block = QVLoadFile("a.bin", true);
  ASSERT_NE(block, nullptr);
  WriteFile("empty.bin", "");
  EXPECT_EQ(QVLoadFile("empty.bin", true), nullptr);
  EXPECT_EQ(QVGetLastError(), QV_ERR_SPECIFIC);
  EXPECT_EQ(block->GetPtr(), nullptr);
}

// The archive half: "demo.dat" beside the loose files.
class LoadFromArchiveTest : public CTempDirTest {
 protected:
  // Each archive test starts with demo.dat holding two stored entries; the script's name is stored
  // in upper case with a backslash, so lookups by lower-case slashed names exercise the name
  // matching.
  void SetUp() override {
    CTempDirTest::SetUp();
    WriteFile("demo.dat", rarfixture::Archive({rarfixture::Stored("DATA\\SCRIPT.Q3", "archived script"),
                                               rarfixture::Stored("music.mod", "archived music")}));
  }
};

TEST_F(LoadFromArchiveTest, FileOnlyInTheArchiveIsExtractedAndLogged) {
  CMemBlock* block = QVLoadFile("data/script.q3", true);
  ASSERT_NE(block, nullptr);
  // Taking the length from GetSize means the comparison does not rely on a terminating zero after
  // the extracted bytes.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block->GetPtr()), block->GetSize()), "archived script");
  EXPECT_EQ(QVGetLastError(), QV_OK);
  // (The file manager's own lines may come before.)
  EXPECT_NE(ReadAll("Demo.log").find("QVCOMMON: Loading file 'data/script.q3' from archive 'demo.dat'\n"),
            std::string::npos);
  block->Close();
}

// When both exist the loose file wins, and the log holds only the disk line, so nothing about the
// archive is logged.
TEST_F(LoadFromArchiveTest, LooseFileOverridesTheArchivedOne) {
  WriteFile("music.mod", "loose music");
  CMemBlock* block = QVLoadFile("music.mod", true);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block->GetPtr()), block->GetSize()), "loose music");
  EXPECT_EQ(ReadAll("Demo.log"), "QVCOMMON: Loading file 'music.mod' from disk.\n");
  block->Close();
}

// The unmanaged rule holds for extraction too: the earlier managed load's buffer keeps its 14
// bytes after another entry is extracted with managed mode off.
TEST_F(LoadFromArchiveTest, UnmanagedExtractionLeavesTheTakenOverBufferAlive) {
  CMemBlock* block = QVLoadFile("music.mod", true);
  ASSERT_NE(block, nullptr);
  unsigned char* first = block->GetPtr();
  block = QVLoadFile("data\\script.q3", false);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(first, "archived music", 14), 0) << "the caller still owns the first buffer";
  std::free(first);
  block->Close();
}

TEST_F(LoadFromArchiveTest, MissingEntryIsNotFoundAndNothingIsLogged) {
  // A name in neither place gives not-found, and DizizeDa.log is not even created.
  EXPECT_EQ(QVLoadFile("nowhere.png", true), nullptr);
  EXPECT_EQ(QVGetLastError(), QV_ERR_FILE_NOT_FOUND);
  EXPECT_FALSE(Exists("DizizeDa.log")) << "the caller prints";
}

// A corrupted entry is never returned: the caller sees plain not-found, while the reader's reason
// is logged to DizizeDa.log after the QVCOMMON prefix.
TEST_F(LoadFromArchiveTest, DamagedEntryIsNeverDeliveredAndTheReasonIsLogged) {
  std::string bytes = rarfixture::Archive({rarfixture::Stored("music.mod", "archived music")});
  // Flips one bit in the last bytes of the archive, which the expected log line shows the CRC-32
  // check catching.
  bytes[bytes.size() - 3] ^= 0x40;
  WriteFile("demo.dat", bytes);
  EXPECT_EQ(QVLoadFile("music.mod", true), nullptr);
  EXPECT_EQ(QVGetLastError(), QV_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadAll("DizizeDa.log"),
            "QVCOMMON: Could not extract 'music.mod' from archive 'demo.dat': 'music.mod': its data does not match "
            "its CRC-32 (the archive is damaged)\n");
  // The failure left nothing behind: the next entry loads.
  WriteFile("demo.dat", rarfixture::Archive({rarfixture::Stored("music.mod", "archived music")}));
  // With an intact archive written over it, the same name loads 14 bytes, the length of "archived
  // music".
  CMemBlock* block = QVLoadFile("music.mod", true);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetSize(), 14);
  block->Close();
}

TEST_F(LoadFromArchiveTest, ExtractionFailureEmptiesTheArchiveBlockWithItsMessage) {
  // Called directly, the extractor returns a reference to a block that it empties on failure, and
  // it sets QV_ERR_SPECIFIC with its own message instead of the not-found code QVLoadFile gives
  // for the same absence.
  CMemBlock& block = ExtractFileFromRARArchive("demo.dat", "absent.jpg", "", true);
  EXPECT_EQ(block.GetPtr(), nullptr);
  EXPECT_EQ(block.GetSize(), 0);
  EXPECT_EQ(QVGetLastError(), QV_ERR_SPECIFIC);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(),
               "Failed at extracting file 'absent.jpg' from RAR archive 'demo.dat'! (did you really use the OLD RAR "
               "Format (Winrar<=2.90)?)");
}

// A name that exists but cannot be read is reported as QV_ERR_CANNOT_OPEN with the system's reason
// text, never as not found.
TEST_F(LoadFileTest, AFileThatIsThereButCannotBeReadSaysWhyNotThatItIsMissing) {
  std::filesystem::create_directory("folder.jpg");
  WriteFile("locked.jpg", "JFIF");
  std::filesystem::permissions("locked.jpg", std::filesystem::perms::none);
  struct {
    const char* pcFile;
    const char* pcReason;
  } aCases[] = {{"folder.jpg", "Is a directory"}, {"locked.jpg", "Permission denied"}};
  for (const auto& c : aCases) {
    // Root reads any file whatever its permissions.
    if (geteuid() == 0 && std::string(c.pcFile) == "locked.jpg") continue;
    SCOPED_TRACE(c.pcFile);
    EXPECT_EQ(QVLoadFile(c.pcFile, true), nullptr);
    EXPECT_EQ(QVGetLastError(), QV_ERR_CANNOT_OPEN);
    EXPECT_EQ(std::string(QVGetAdditionalErrorInformation()),
              std::string("Could not open file '") + c.pcFile + "': " + c.pcReason + ".");
    // Cleared between cases so each case's expectations see only its own error.
    QVResetLastError();
  }
  // Gives the owner back all permissions on the locked file once the loop is done.
  std::filesystem::permissions("locked.jpg", std::filesystem::perms::owner_all);
}

TEST_F(LoadFileTest, AFifoIsRefusedAtOnceAsLooseFileAndAsArchive) {
  // Opening a FIFO waits for a writer, and no signal ends that wait. Should
  // the loader wait, a writer comes after a few seconds, so that the test
  // fails instead of hanging.
  ASSERT_EQ(mkfifo("script.q3", 0644), 0);
  // demo.dat is a FIFO too, so the fallback to the archive meets the same kind of file.
  ASSERT_EQ(mkfifo("demo.dat", 0644), 0);
  std::atomic<bool> bDone{false};
  std::thread rescuer([&] {
    // Sleeps in steps of 100 ms, at most 50 of them, so the writer comes after about 5 seconds
    // unless bDone is set first.
    for (int i = 0; i < 50 && !bDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const char* pcName : {"script.q3", "demo.dat"}) {
      // A non-blocking write-only open of a FIFO fails when no reader is waiting, so the helper
      // only opens, and thereby releases, a FIFO that a reader is blocked on.
      const int fd = open(pcName, O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
  });
  EXPECT_EQ(QVLoadFile("script.q3", true), nullptr);
  EXPECT_EQ(QVGetLastError(), QV_ERR_CANNOT_OPEN);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "Could not open file 'script.q3': not a regular file.");
  QVResetLastError();
  // other.q3 is not a loose file, so the loader turns to demo.dat: the caller gets not-found while
  // the archive's reason goes to DizizeDa.log.
  EXPECT_EQ(QVLoadFile("other.q3", true), nullptr);
  EXPECT_EQ(QVGetLastError(), QV_ERR_FILE_NOT_FOUND);
  // The error log is closed before ReadAll reads it back, so its lines have reached the file.
  QVCloseErrorLog();
  EXPECT_NE(ReadAll("DizizeDa.log").find("from archive 'demo.dat': it cannot be opened: not a regular file"),
            std::string::npos)
      << ReadAll("DizizeDa.log");
  // Ends the helper's wait early; its opens then find no reader and fail without effect.
  bDone = true;
  rescuer.join();
}
