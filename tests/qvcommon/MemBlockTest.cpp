// CMemBlock: bounds of every access, its open modes, loading a file and
// handing a buffer over.
#include <climits>
#include <cstring>

#include "TempDirTest.h"
#include "qvcommon/MemBlock.h"

using namespace qvcommon;

// Each test starts with m_block opened over the ten bytes '0' to '9' of m_data in memoryblock
// mode, which views the array itself, so writes through the block show up in m_data.
class MemBlockTest : public CTempDirTest {
 protected:
  void SetUp() override {
    CTempDirTest::SetUp();
    for (int i = 0; i < 10; ++i) m_data[i] = (unsigned char)('0' + i);
    // Open gives 0 on success and 1 on failure, as the tests below show.
    ASSERT_EQ(m_block.Open((const char*)m_data, "memoryblock", 10), 0);
  }

  unsigned char m_data[10];
  CMemBlock m_block;
};

// Origins 0, 1 and 2 count from the start, the current position and the last byte. Successful
// cases chain: from 5, (0,2) goes to 9, (-9,2) to 0, (3,0) to 3 and (2,1) to 5. LONG_MAX from 5 is
// refused as too far and LONG_MIN as negative.
TEST_F(MemBlockTest, SeekAcceptsOnlyTargetsInsideTheBlock) {
  struct {
    long offset;
    int origin;
    int result;
    long position;  // after the call
    eQVErrorCode code;
  } cases[] = {
      {0, 2, 0, 9, QV_OK},  // from the end means from the last byte
      {-9, 2, 0, 0, QV_OK},
      {3, 0, 0, 3, QV_OK},
      {2, 1, 0, 5, QV_OK},
      {10, 0, -1, 5, QV_ERR_SPECIFIC},
      {1, 2, -1, 5, QV_ERR_SPECIFIC},
      {-1, 0, -1, 5, QV_ERR_NEGATIVE_SEEK},
      {-6, 1, -1, 5, QV_ERR_NEGATIVE_SEEK},
      {LONG_MAX, 1, -1, 5, QV_ERR_SPECIFIC},
      {LONG_MIN, 1, -1, 5, QV_ERR_NEGATIVE_SEEK},
      {0, 3, -1, 5, QV_ERR_UNEXPECTED_VALUE},
  };
  ASSERT_EQ(m_block.Seek(5, 0), 0);
  for (const auto& c : cases) {
    // Failing cases start again from 5 so an unchanged position reads 5, while successful ones
    // continue from where the previous case left off.
    if (c.result != 0) m_block.Seek(5, 0);
    QVResetLastError();
    EXPECT_EQ(m_block.Seek(c.offset, c.origin), c.result) << c.offset << "," << c.origin;
    EXPECT_EQ(m_block.Tell(), c.position) << c.offset << "," << c.origin;
    EXPECT_EQ(QVGetLastError(), c.code) << c.offset << "," << c.origin;
  }
  // A target past the end leaves a readable message, while a negative target or an unknown origin
  // leaves only the location where it was raised.
  m_block.Seek(10, 0);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(),
               "ERROR: CMemBlock::Seek failed: Tried to set current position to value greater than memoryblock.");
  m_block.Seek(-1, 0);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "File: 'MemBlock' Line: '222'");
  m_block.Seek(0, 7);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "File: 'MemBlock' Line: '213'");
}

// Reading 20 bytes at position 4 copies the 6 that remain and flags the short read; the position
// then sits one past the last byte, where Tell reports -1 and Read and Write transfer nothing.
TEST_F(MemBlockTest, ReadCopiesOnlyWhatIsLeftAndEndsPastTheLastByte) {
  unsigned char buffer[24];
  // 0xEE marks the bytes Read must leave alone.
  std::memset(buffer, 0xEE, sizeof buffer);
  ASSERT_EQ(m_block.Seek(4, 0), 0);
  EXPECT_EQ(m_block.Read(buffer, 20), 6u);
  EXPECT_EQ(std::memcmp(buffer, "456789", 6), 0);
  EXPECT_EQ(buffer[6], 0xEE) << "nothing written past what was read";
  EXPECT_EQ(QVGetLastError(), QV_ERR_SPECIFIC);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(),
               "ERROR: CMemBlock::Read could not fill the provided buffer with enough data.");

  QVResetLastError();
  EXPECT_EQ(m_block.Tell(), -1) << "one past the last byte is no valid position";
  EXPECT_EQ(QVGetLastError(), QV_ERR_SPECIFIC);
  EXPECT_EQ(m_block.Read(buffer, 1), 0u);
  EXPECT_EQ(m_block.Write("z", 1), 0u);
}

// Write does not move the position: both writes land at 0, the second over the first, and 4 bytes
// written at 8 store only the 2 that fit.
TEST_F(MemBlockTest, WriteStaysInPlaceAndIsBounded) {
  ASSERT_EQ(m_block.Write("abc", 3), 3u);
  ASSERT_EQ(m_block.Write("xyz", 3), 3u);
  EXPECT_EQ(m_block.Tell(), 0);
  EXPECT_EQ(std::memcmp(m_data, "xyz3456789", 10), 0);
  m_block.Seek(8, 0);
  EXPECT_EQ(m_block.Write("ABCD", 4), 2u);
  EXPECT_EQ(std::memcmp(m_data, "xyz34567AB", 10), 0);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(),
               "ERROR: CMemBlock::Write could not fill the memoryblock with enough data.");
}

// Mode names ignore case, and a memoryblock open points at the caller's bytes without managing
// them; an unknown mode returns 1 and leaves the previous open in place.
TEST_F(MemBlockTest, ModesAreMatchedWithoutCaseAndUnknownOnesFail) {
  CMemBlock block;
  EXPECT_EQ(block.Open((const char*)m_data, "MemoryBlock", 4), 0);
  EXPECT_EQ(block.GetSize(), 4);
  EXPECT_EQ(block.GetPtr(), m_data);
  EXPECT_FALSE(block.GetManagedMode());
  EXPECT_EQ(block.Open("x", "bogus", 1), 1);
  EXPECT_EQ(QVGetLastError(), QV_ERR_UNEXPECTED_VALUE);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "File: 'MemBlock' Line: '123'");
  EXPECT_EQ(block.GetPtr(), m_data) << "a failed open leaves the block";

  // A block never opened has no data, so Tell fails with QV_ERR_NULL_POINTER.
  CMemBlock empty;
  EXPECT_EQ(empty.Tell(), -1);
  EXPECT_EQ(QVGetLastError(), QV_ERR_NULL_POINTER);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "File: 'MemBlock' Line: '158'");
}

// LoadFromFile reads the whole file into a buffer the block manages; the size of 8 despite the
// embedded zero shows it is taken from the file, not from a string length.
TEST_F(MemBlockTest, LoadFromFileOwnsTheWholeFile) {
  WriteFile("scene.3dd", std::string("3dd\0data", 8));
  CMemBlock block;
  ASSERT_EQ(block.Open("scene.3dd", "LoadFromFile", 0), 0);
  EXPECT_TRUE(block.GetManagedMode());
  ASSERT_EQ(block.GetSize(), 8);
  EXPECT_EQ(std::memcmp(block.GetPtr(), "3dd\0data", 8), 0);
  // Loading again frees the first buffer (the sanitizer would see a leak).
  WriteFile("other.bin", "other");
  ASSERT_EQ(block.Open("other.bin", "loadfromfile", 0), 0);
  EXPECT_EQ(block.GetSize(), 5);
}

// An empty file sets QV_ERR_SPECIFIC and logs nothing, while a missing one is printed to
// DizizeDa.log and the error reset to QV_OK, leaving the return value of 1 as the caller's only
// sign.
TEST_F(MemBlockTest, LoadFromFileFailuresReportTheirWay) {
  WriteFile("empty.bin", "");
  CMemBlock block;
  EXPECT_EQ(block.Open("empty.bin", "loadfromfile", 0), 1);
  EXPECT_EQ(QVGetLastError(), QV_ERR_SPECIFIC);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "ERROR: CMemBlock::Open failed: filesize of 0 returned!");
  EXPECT_FALSE(Exists("DizizeDa.log")) << "the empty file is not printed";

  QVResetLastError();
  EXPECT_EQ(block.Open("missing.bin", "loadfromfile", 0), 1);
  EXPECT_EQ(QVGetLastError(), QV_OK) << "printed and reset";
  EXPECT_EQ(
      ReadAll("DizizeDa.log"),
      "The system cannot open the device or file specified.\nFile: missing.bin File(168): No such file or directory\n");
  EXPECT_EQ(block.GetPtr(), nullptr);
}

// Assignment hands the managed buffer to keeper: source is made unmanaged before it is reopened
// empty, and keeper, still managing, reads the ten bytes back intact.
TEST_F(MemBlockTest, BufferIsHandedOverByAssignment) {
  WriteFile("tune.xm", "0123456789");
  CMemBlock source, keeper;
  ASSERT_EQ(source.Open("tune.xm", "loadfromfile", 0), 0);
  unsigned char buffer[10];
  source.Read(buffer, 10);  // the position is now one past the end
  keeper = source;
  source.SetManagedMode(false);
  source.Open(nullptr, "memoryblock", 0);
  EXPECT_EQ(source.GetPtr(), nullptr);
  ASSERT_TRUE(keeper.GetManagedMode());
  // Seeks to 0 first, since source stood one past the end when it was copied.
  ASSERT_EQ(keeper.Seek(0, 0), 0);
  EXPECT_EQ(keeper.Read(buffer, 10), 10u);
  EXPECT_EQ(std::memcmp(buffer, "0123456789", 10), 0);
}
