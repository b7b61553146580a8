// qvsong: song descriptions into tracker modules.
#include "tools/qvsong/Song.h"

#include "tests/common/FileContents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace qvsong;

namespace {
const size_t HEADER = 20 + 31 * 30 + 2 + 128 + 4;

// The four bytes of one cell in pattern p, row r, channel c.
const uint8_t* Cell(const std::vector<uint8_t>& v, int p, int r, int c) {
  return &v[HEADER + static_cast<size_t>(p) * 1024 + static_cast<size_t>(r) * 16 + static_cast<size_t>(c) * 4];
}

using qvtest::ReadFile;
}  // namespace

TEST(Qvsong, NotesHoldsAndTempoLandInTheCellsTheyName) {
  const char* pcSong =
      "title Test\n"
      "bpm 140\n"
      "sample lead square cycle 32 decay 2\n"
      "sample kick kick\n"
      "pattern a step 2 ; two rows a token\n"
      "  1 lead : C4 . A4+37 . -\n"
      "  2 kick : x @lead C3/40\n"
      "order a a\n";
  SSong song;
  std::string strError;
  ASSERT_TRUE(ParseSong(pcSong, song, strError)) << strError;
  std::vector<uint8_t> v = BuildModule(song);
  ASSERT_GT(v.size(), HEADER + 1024);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&v[HEADER - 4]), 4), "M.K.");
  EXPECT_EQ(v[20 + 31 * 30], 2);  // two entries in the order

  // C4 on a 32-sample cycle is the module's C-2 (period 428), sample 1, with
  // the decay slide on the note and on the row it holds.
  const uint8_t* c = Cell(v, 0, 0, 0);
  EXPECT_EQ(((c[0] & 0x0F) << 8) | c[1], 428);
  EXPECT_EQ((c[0] & 0xF0) | (c[2] >> 4), 1);
  EXPECT_EQ(c[2] & 0x0F, 0xA);
  EXPECT_EQ(c[3], 2);
  EXPECT_EQ(Cell(v, 0, 1, 0)[2] & 0x0F, 0xA);
  // "." holds for two more rows, then A4 with its arpeggio on every row it plays
  EXPECT_EQ(Cell(v, 0, 3, 0)[3], 2);
  EXPECT_EQ(((Cell(v, 0, 4, 0)[0] & 0x0F) << 8) | Cell(v, 0, 4, 0)[1], 254);
  EXPECT_EQ(Cell(v, 0, 5, 0)[3], 0x37);
  EXPECT_EQ(Cell(v, 0, 7, 0)[3], 0x37);
  // "-" cuts: volume 0, and nothing after it
  EXPECT_EQ(Cell(v, 0, 8, 0)[2] & 0x0F, 0xC);
  EXPECT_EQ(Cell(v, 0, 8, 0)[3], 0);
  EXPECT_EQ(Cell(v, 0, 9, 0)[3], 0);
  // the drum strikes sample 2 at C-2 and carries the tempo on the first row;
  // "@lead C3/40" is a lead note at a set volume
  EXPECT_EQ((Cell(v, 0, 0, 1)[0] & 0xF0) | (Cell(v, 0, 0, 1)[2] >> 4), 2);
  EXPECT_EQ(Cell(v, 0, 0, 1)[2] & 0x0F, 0xF);
  EXPECT_EQ(Cell(v, 0, 0, 1)[3], 140);
  EXPECT_EQ(((Cell(v, 0, 2, 1)[0] & 0x0F) << 8) | Cell(v, 0, 2, 1)[1], 856);
  EXPECT_EQ(Cell(v, 0, 2, 1)[3], 40);
  // sample 1 is a looped 32-byte cycle, sample 2 a one-shot
  EXPECT_EQ((v[20 + 22] << 8) | v[20 + 23], 16);
  EXPECT_EQ((v[20 + 28] << 8) | v[20 + 29], 16);
  EXPECT_EQ((v[50 + 28] << 8) | v[50 + 29], 1);
}

TEST(Qvsong, MistakesNameTheirLine) {
  struct {
    const char* pcSong;
    const char* pcError;
  } aCases[] = {
      {"sample a square\npattern p\n  1 b : C4\norder p\n", "line 3: unknown sample 'b'"},
      {"sample a square cycle 32\npattern p\n  1 a : C9\norder p\n",
       "line 3: note 'C9' is out of the range of sample 'a'"},
      {"sample a square\npattern p step 32\n  1 a : C3 C3 C3\norder p\n", "line 3: more than 64 rows in channel 1"},
      {"sample a wobble\n", "line 1: unknown wave 'wobble'"},
      {"sample a square\npattern p\norder p q\n", "line 3: unknown pattern 'q' in the order"},
      {"sample a square\npattern p\n", "line 0: the song has no order"},
  };
  for (const auto& c : aCases) {
    SSong song;
    std::string strError;
    EXPECT_FALSE(ParseSong(c.pcSong, song, strError));
    EXPECT_EQ(strError, c.pcError);
  }
}

TEST(Qvsong, TheBundledMusicIsBuiltFromItsDescriptionAndLastsHalfAMinute) {
  SSong song;
  std::string strError;
  ASSERT_TRUE(ParseSong(ReadFile(QV_SOURCE_DIR "/examples/demo/music.song"), song, strError)) << strError;
  EXPECT_GE(SongLengthMs(song), 30000);
  std::vector<uint8_t> v = BuildModule(song);
  std::string strMod = ReadFile(QV_SOURCE_DIR "/examples/demo/music.mod");
  EXPECT_EQ(std::string(v.begin(), v.end()), strMod) << "examples/demo/music.mod is stale: rebuild it with qvsong";
}
