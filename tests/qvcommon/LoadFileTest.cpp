// QVLoadFile: whole files from the working directory into the library's block.
#include <cstring>

#include "TempDirTest.h"
#include "qvcommon/MemBlock.h"

using namespace qvcommon;

class LoadFileTest : public CTempDirTest {};

TEST_F(LoadFileTest, FileOnDiskIsLoadedWholeAndLogged) {
  WriteFile("loadscreen.jpg", "JFIF-bytes");
  CMemBlock* block = QVLoadFile("loadscreen.jpg", true);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->GetSize(), 10);
  EXPECT_EQ(std::memcmp(block->GetPtr(), "JFIF-bytes", 10), 0);
  EXPECT_EQ(QVGetLastError(), QV_OK);
  EXPECT_EQ(ReadAll("Demo.log"), "QVCOMMON: Loading file 'loadscreen.jpg' from disk.\n");
  block->Close();
}

TEST_F(LoadFileTest, NextManagedLoadReusesTheBlockAndFreesThePrevious) {
  WriteFile("a.bin", "AAAA");
  WriteFile("b.bin", "BB");
  CMemBlock* a = QVLoadFile("a.bin", true);
  ASSERT_NE(a, nullptr);
  CMemBlock* b = QVLoadFile("b.bin", true);
  ASSERT_EQ(a, b);
  EXPECT_EQ(a->GetSize(), 2);
  EXPECT_EQ(std::memcmp(a->GetPtr(), "BB", 2), 0);
  b->Close();
}

TEST_F(LoadFileTest, UnmanagedLoadLeavesTheTakenOverBufferAlive) {
  WriteFile("first.png", "first");
  WriteFile("second.png", "second");
  CMemBlock* block = QVLoadFile("first.png", true);
  ASSERT_NE(block, nullptr);
  unsigned char* first = block->GetPtr();
  block = QVLoadFile("second.png", false);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(first, "first", 5), 0) << "the caller still owns the first buffer";
  EXPECT_EQ(std::memcmp(block->GetPtr(), "second", 6), 0);
  std::free(first);
  block->Close();
}

TEST_F(LoadFileTest, MissingFileIsNotFoundAndNamesWhereItLooked) {
  EXPECT_EQ(QVLoadFile("nowhere.q3", true), nullptr);
  EXPECT_EQ(QVGetLastError(), QV_ERR_FILE_NOT_FOUND);
  std::string expected = "Could not find file 'nowhere.q3'.File does not exist in the current directory '" +
                         std::filesystem::current_path().string() + "' nor in the archive 'demo.dat'.";
  EXPECT_EQ(std::string(QVGetAdditionalErrorInformation()), expected.substr(0, 255));
  EXPECT_FALSE(Exists("DizizeDa.log")) << "the caller prints";
}

TEST_F(LoadFileTest, EmptyFileOnDiskGivesNullAndAnEmptyBlock) {
  WriteFile("a.bin", "AAAA");
  CMemBlock* block = QVLoadFile("a.bin", true);
  ASSERT_NE(block, nullptr);
  WriteFile("empty.bin", "");
  EXPECT_EQ(QVLoadFile("empty.bin", true), nullptr);
  EXPECT_EQ(QVGetLastError(), QV_ERR_SPECIFIC);
  EXPECT_EQ(block->GetPtr(), nullptr);
}
