// The archive reader: every readable entry of the real archives comes back
// with the CRC its header records; later and older methods are refused with
// their version; names match across case and slashes; damaged archives fail
// cleanly; solid entries, the window's wrap and the cipher work.
#include "qvcommon/RARArchive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RARFixture.h"
#include "qvcommon/Crc32.h"
#include "tests/common/OutsideFiles.h"

using namespace qvcommon;
using namespace rarfixture;
using namespace std::string_literals;

namespace {

// The real archives are read from QV_TESTDATA_DIR/rar.
std::string TestData(const char* name) { return std::string(QV_TESTDATA_DIR) + "/rar/" + name; }

// ok is RARExtract's result, 1 for a delivered entry, and reason holds the reader's explanation,
// left empty when it gives none.
struct SResult {
  int ok = 0;
  std::string data;
  std::string reason;
};

// Runs one extraction and copies the result into a string, releasing the reader's buffer with
// std::free; when no buffer is set, out stays null, data stays empty and freeing null does
// nothing.
SResult Extract(const std::string& archive, const char* wanted, const char* password = "") {
  SResult r;
  unsigned char* out = nullptr;
  unsigned size = 0;
  r.ok = RARExtract(&out, &size, wanted, archive.c_str(), password, &r.reason);
  if (out) r.data.assign(reinterpret_cast<char*>(out), size);
  std::free(out);
  return r;
}

// An archive built in memory, written to a temporary file for the reader.
class CTempArchive {
 public:
  // Writes the bytes to a new file under /tmp: mkstemp replaces the six X's with a unique suffix
  // and opens the file, fdopen lets stdio write and close it, and the destructor removes it.
  explicit CTempArchive(const std::string& bytes) {
    // A writable array, because mkstemp rewrites the template in place.
    char name[] = "/tmp/qvrar-XXXXXX";
    int fd = mkstemp(name);
    m_strPath = name;
    std::FILE* f = fdopen(fd, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~CTempArchive() { std::remove(m_strPath.c_str()); }
  const std::string& Path() const { return m_strPath; }

 private:
  std::string m_strPath;
};

}  // namespace

// Each listed entry, including ones that need a password, must extract to exactly the size and
// CRC-32 its case records.
TEST(RARArchive, EveryVersion2EntryOfTheRealArchivesMatchesItsCrc) {
  QV_REQUIRE_OUTSIDE_FILES();
  struct SCase {
    const char* archive;
    const char* name;
    unsigned size;
    uint32_t crc;
    const char* password;
  };
  const SCase cases[] = {
      {"sharpcompress-Rar2.rar", "exe\\test.exe", 45056, 0xcfb109c8, ""},
      {"sharpcompress-Rar2.rar", "jpg\\test.jpg", 40372, 0x088814e3, ""},
      {"sharpcompress-Rar2.rar", "????.txt", 15498, 0x9bd160fa, ""},
      {"BoatModernEnglish-audio-text-unpack20.rar", "BoatModernEnglish.wav", 56464, 0x82d2ed89, ""},
      {"BoatModernEnglish-audio-text-unpack20.rar", "LICENSE.txt", 107, 0x8eaf20c4, ""},
      {"BoatModernEnglish-regular-unpack20.rar", "BoatModernEnglish.wav", 56464, 0x82d2ed89, ""},
      {"zxtune-test_v2solid5.rar", "p5.bin", 16384, 0x10751aba, ""},
      {"zxtune-test_v2solid5.rar", "p5_solid.bin", 16384, 0x10751aba, ""},
      {"rar202-comment-psw.rar", "FILE1.TXT", 7, 0x7a197dba, "password"},
      {"rar202-comment-psw.rar", "FILE2.TXT", 7, 0x785fc3e3, "password"},
      {"rar202-comment-nopsw.rar", "FILE1.TXT", 7, 0x7a197dba, ""},
      {"rar202-comment-nopsw.rar", "FILE2.TXT", 7, 0x785fc3e3, ""},
      {"rar2-unix-owner.rar", "file.txt", 4, 0x7e3265a8, ""},
      {"libarchive-test_read_format_rar.rar", "testdir\\test.txt", 20, 0xbec8a242, ""},
      {"libarchive-test_read_format_rar.rar", "testlink", 8, 0xb6c9447b, ""},
      {"seektest.rar", "stest2.txt", 2048, 0xc5b7e6a2, ""},
  };
  // ASSERT stops at the first entry that fails, printing the reader's reason.
  for (const SCase& c : cases) {
    SResult r = Extract(TestData(c.archive), c.name, c.password);
    ASSERT_EQ(r.ok, 1) << c.archive << " " << c.name << ": " << r.reason;
    EXPECT_EQ(r.data.size(), c.size) << c.name;
    // Crc computes the CRC-32 of the delivered bytes.
    EXPECT_EQ(Crc(r.data), c.crc) << c.name;
  }
}

// An entry packed in audio mode must come back identical to the separate copy of the wave, looked
// up here by a lower-case name.
TEST(RARArchive, AudioModeGivesTheOriginalWave) {
  QV_REQUIRE_OUTSIDE_FILES();
  std::ifstream in(std::string(QV_TESTDATA_DIR) + "/music/BoatModernEnglish.wav", std::ios::binary);
  std::stringstream wav;
  wav << in.rdbuf();
  SResult r = Extract(TestData("BoatModernEnglish-audio-text-unpack20.rar"), "boatmodernenglish.wav");
  ASSERT_EQ(r.ok, 1) << r.reason;
  // EXPECT_TRUE keeps a mismatch from printing both 56464-byte strings.
  EXPECT_TRUE(r.data == wav.str());
}

// Each refused entry gives ok 0, no data and a reason quoting the name as stored, as in
// 'EXE\TEST.EXE' asked for as 'exe/test.exe'; seektest.rar holds both an entry that reads and one
// that is refused.
TEST(RARArchive, OtherMethodsAreRefusedNamingTheirVersion) {
  QV_REQUIRE_OUTSIDE_FILES();
  struct SCase {
    const char* archive;
    const char* name;
    const char* reason;
  };
  const SCase cases[] = {
      {"testfile.rar3.rar", "testfile.txt", "'testfile.txt': it needs unpack version 29, newer than RAR 2.0"},
      {"seektest.rar", "stest1.txt", "'stest1.txt': it needs unpack version 29, newer than RAR 2.0"},
      {"BoatModernEnglish-audio-text-unpack30.rar", "LICENSE.txt",
       "'LICENSE.txt': it needs unpack version 29, newer than RAR 2.0"},
      {"sharpcompress-Rar15.rar", "exe/test.exe",
       "'EXE\\TEST.EXE': it needs unpack version 15 (the RAR 1.5 method), which this reader does not decode"},
      {"rar15-comment.rar", "FILE2.TXT",
       "'FILE2.TXT': it needs unpack version 15 (the RAR 1.5 method), which this reader does not decode"},
      {"rar202-comment-psw.rar", "FILE1.TXT", "'FILE1.TXT': it is encrypted and no password was given"},
      {"sharpcompress-Rar2.rar", "jpg", "'jpg': it is a directory"},
  };
  for (const SCase& c : cases) {
    SResult r = Extract(TestData(c.archive), c.name);
    EXPECT_EQ(r.ok, 0) << c.name;
    EXPECT_TRUE(r.data.empty());
    EXPECT_EQ(r.reason, c.reason);
  }
}

// A wrong password still decrypts to some bytes, and only the CRC-32 check rejects them, so the
// message cannot tell a wrong password from damage.
TEST(RARArchive, AWrongPasswordFailsOnTheCrc) {
  QV_REQUIRE_OUTSIDE_FILES();
  SResult r = Extract(TestData("rar202-comment-psw.rar"), "FILE2.TXT", "letmein");
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.reason, "'FILE2.TXT': it does not decrypt to its data (a wrong password, or a damaged archive)");
}

TEST(RARArchive, NamesMatchWithoutCaseAndWithEitherSlash) {
  CTempArchive a(Archive({Stored("DATA\\Pics\\LOGO.PNG", "logo"), Stored("a_b", "underscore")}));
  for (const char* name : {"data/pics/logo.png", "DATA\\PICS\\LOGO.PNG", "Data/Pics\\logo.png"}) {
    SResult r = Extract(a.Path(), name);
    EXPECT_EQ(r.ok, 1) << name;
    EXPECT_EQ(r.data, "logo");
  }
  EXPECT_EQ(Extract(a.Path(), "data/pics/logo.pn").ok, 0);
  SResult missing = Extract(a.Path(), "nothing.png");
  EXPECT_EQ(missing.ok, 0);
  EXPECT_EQ(missing.reason, "") << "an entry that is not there is for the caller to report";
  // Both slashes stand for the same character as "_".
  EXPECT_EQ(Extract(a.Path(), "a/b").data, "underscore");
}

// A missing archive fails without any reason, but a file that exists and is not an old-format RAR
// archive is named as such.
TEST(RARArchive, MissingArchiveIsQuietAndAnotherFileIsNamed) {
  SResult r = Extract("/nonexistent/demo.dat", "script.q3");
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.reason, "");
  CTempArchive notRar("PK\x03\x04 this is something else");
  EXPECT_EQ(Extract(notRar.Path(), "script.q3").reason, "it is not an archive in the old RAR format");
}

// The 7-byte marker at the start is replaced by the other accepted marker, and the entry still
// reads.
TEST(RARArchive, TheOtherMarkerIsAcceptedToo) {
  std::string bytes = Archive({Stored("x.txt", "hello")});
  bytes.replace(0, 7, "Zefrak!");
  CTempArchive a(bytes);
  EXPECT_EQ(Extract(a.Path(), "x.txt").data, "hello");
}

TEST(RARArchive, BlocksOfOtherTypesAreSkippedEvenBeforeTheEntry) {
  // A sub-block (with a data area) and a comment block come before the entry.
  std::string sub;
  sub += "\0\0\x77\x00\x80\x0B\x00\x04\x00\x00\x00"s;
  sub += "DATA";
  std::string comment = "\0\0\x75\x00\x00\x09\x00xy"s;
  // Blocks before the entry that are not file headers are stepped over, including the data area
  // that follows the sub-block's header.
  CTempArchive a(Archive({RawBlock(sub), RawBlock(comment), Stored("after.txt", "found")}));
  SResult r = Extract(a.Path(), "after.txt");
  EXPECT_EQ(r.ok, 1) << r.reason;
  EXPECT_EQ(r.data, "found");
}

// Each damaged archive gives ok 0 and a reason naming the fault, with a byte offset for structural
// damage; the offsets show the main header starting at byte 7 after the marker and the first file
// header at byte 20, so a cut at 40 lands inside it.
TEST(RARArchive, DamagedArchivesFailCleanly) {
  std::string good = Archive({Stored("a.txt", "0123456789"), Stored("b.txt", "abc")});
  SEntry longName = Stored("a.txt", "0123456789");
  std::string header = FileHeader(longName);
  header[5] = 33;  // the header size leaves no room for the 5-byte name
  std::string badCrc = Archive({Stored("a.txt", "0123456789")});
  // Flips one bit of the final byte, which the expected reason traces to the CRC-32 check.
  badCrc[badCrc.size() - 1] ^= 1;
  SEntry past = Stored("a.txt", "0123456789");
  std::string pastEnd = Archive({past});
  // Four bytes short, so a.txt's 10 stored bytes run past the end of the file.
  pastEnd.resize(pastEnd.size() - 4);
  // Size fields the data cannot back: refused before any buffer is made.
  SEntry storedTooBig = Stored("a.txt", "0123456789");
  // 11 bytes claimed from 10 stored ones.
  storedTooBig.nUnpacked = 11;
  SEntry packedTooBig = Packed("p.bin", "0123456789", "");
  // 2,000,000,000 bytes from a 10-byte stream exceed any ratio the reader allows.
  packedTooBig.nUnpacked = 2000000000;
  SEntry over2GiB = packedTooBig;
  // 0xfffffa0c is above 2 GiB; its case expects the 2 GiB reason rather than the ratio one, so
  // that limit is checked first.
  over2GiB.nUnpacked = 0xfffffa0c;
  struct SCase {
    const char* what;
    std::string bytes;
    const char* wanted;
    const char* reason;
  };
  const SCase cases[] = {
      {"stored size above its data", Archive({storedTooBig}), "a.txt",
       "'a.txt': it claims more bytes than its packed data can hold (the archive is damaged)"},
      {"packed size above any ratio", Archive({packedTooBig}), "p.bin",
       "'p.bin': it claims more bytes than its packed data can hold (the archive is damaged)"},
      {"size above 2 GiB", Archive({over2GiB}), "p.bin", "'p.bin': it is larger than 2 GiB"},
      {"marker only", good.substr(0, 7), "a.txt", "the archive is damaged: its main header is cut short (at byte 7)"},
      {"short main header", good.substr(0, 15), "a.txt",
       "the archive is damaged: its main header is cut short (at byte 7)"},
      {"cut inside a header", good.substr(0, 40), "a.txt",
       "the archive is damaged: a file header is cut short (at byte 20)"},
      {"block size below 7", good.substr(0, 20) + "\0\0\x74\0\0\x05\0"s, "a.txt",
       "the archive is damaged: a block header is shorter than 7 bytes (at byte 20)"},
      {"name past its header", Archive({}) + header + "0123456789", "a.txt",
       "the archive is damaged: a name runs past its header (at byte 20)"},
      {"data past the end", pastEnd, "a.txt",
       "'a.txt': the archive is damaged: the entry's data runs past the end (at byte 57)"},
      {"changed byte", badCrc, "a.txt", "'a.txt': its data does not match its CRC-32 (the archive is damaged)"},
  };
  for (const SCase& c : cases) {
    CTempArchive a(c.bytes);
    SResult r = Extract(a.Path(), c.wanted);
    EXPECT_EQ(r.ok, 0) << c.what;
    EXPECT_EQ(r.reason, c.reason) << c.what;
  }
  // A damaged block after the wanted entry does not matter.
  CTempArchive tail(good + "\x01\x02\x03");
  EXPECT_EQ(Extract(tail.Path(), "b.txt").data, "abc");
}

// 300 literals, then 255-byte matches at distance 300 until the data reaches 3<<19 = 1,572,864
// bytes; the loop stops at 300 + 255*6167 = 1,572,885, past a 1 MiB window, and the last match
// reaches back (1<<20) - 5 = 1,048,571 bytes.
TEST(RARArchive, PackedEntryDecodesAcrossTheWindowWrap) {
  // 1.5 MiB: 300 literals, then matches of 255 bytes copying them onwards.
  std::string data;
  CPackWriter w;
  w.Tables();
  for (int i = 0; i < 300; ++i) {
    uint8_t b = uint8_t((i * 37) ^ (i >> 3));
    data += char(b);
    w.Literal(b);
  }
  while (data.size() < (3u << 19)) {
    // Each byte copies the one 300 back, as the decoder's overlapping match does.
    for (int i = 0; i < 255; ++i) data += data[data.size() - 300];
    w.Match(255, 300);
  }
  // A far match reaching back almost the whole window.
  uint32_t far = (1u << 20) - 5;
  for (int i = 0; i < 100; ++i) data += data[data.size() - far];
  w.Match(100, far);
  CTempArchive a(Archive({Packed("big.bin", w.Finish(), data)}));
  SResult r = Extract(a.Path(), "big.bin");
  ASSERT_EQ(r.ok, 1) << r.reason;
  EXPECT_EQ(r.data.size(), data.size());
  // EXPECT_TRUE spares printing 1.5 MiB strings on a mismatch.
  EXPECT_TRUE(r.data == data);
}

// Positions run across solid entries: the first fills bytes 0 to 7 and the second 8 to 16, so the
// third starts at 17 and its match at distance 9 reads from byte 8, the start of the second entry.
TEST(RARArchive, SolidEntriesBuildOnTheOnesBefore) {
  CPackWriter w1, w2, w3;
  w1.Tables();
  for (char c : std::string("abcdefgh")) w1.Literal(uint8_t(c));
  w2.Match(8, 8);  // "abcdefgh" again
  w2.Literal('!');
  w3.Match(4, 9);   // "abcd" from the second entry
  w3.Symbol(256);   // the same length and distance once more: "efgh"
  w3.Match(3, 17);  // "abc" from the first entry
  std::vector<SEntry> entries = {Packed("one", w1.Finish(), "abcdefgh"), Packed("two", w2.Finish(), "abcdefgh!", true),
                                 Packed("three", w3.Finish(), "abcdefghabc", true)};
  // The 0x08 passed to Archive is the only difference from the notSolid archive below, whose third
  // entry then fails.
  CTempArchive solid(Archive(entries, 0x08));
  SResult r = Extract(solid.Path(), "three");
  ASSERT_EQ(r.ok, 1) << r.reason;
  EXPECT_EQ(r.data, "abcdefghabc");
  // Without the archive's solid flag the earlier entries are not decoded, so
  // the third one has nothing to refer to.
  CTempArchive notSolid(Archive(entries));
  EXPECT_EQ(Extract(notSolid.Path(), "three").ok, 0);
}

TEST(RARArchive, TablesThatCloseAnEntryServeTheNextSolidOne) {
  // The first entry's stream ends with a switch to tables of 10-bit main
  // codes, which the second entry's stream, read alone, never mentions.
  CPackWriter w1;
  w1.Tables();
  for (char c : std::string("solid")) w1.Literal(uint8_t(c));
  w1.Symbol(269);
  w1.Tables(10);
  CBitWriter bits;
  // Five raw 10-bit codes spell "state", so the second entry decodes only if the tables the first
  // entry switched to are still in force.
  for (char c : std::string("state")) bits.Bits(uint8_t(c), 10);
  std::vector<SEntry> entries = {Packed("one", w1.Finish(), "solid"), Packed("two", bits.Finish(), "state", true)};
  CTempArchive a(Archive(entries, 0x08));
  SResult r = Extract(a.Path(), "two");
  EXPECT_EQ(r.ok, 1) << r.reason;
  EXPECT_EQ(r.data, "state");
}

// Each broken stream must fail with a reason under "its packed data does not decode", while a
// stream that decodes past the entry's size still succeeds.
TEST(RARArchive, DamagedPackedDataFailsCleanly) {
  CPackWriter early;
  early.Tables();
  early.Literal('x');
  early.Match(4, 2);  // only one byte decoded so far
  CPackWriter longer;
  longer.Tables();
  for (int i = 0; i < 40; ++i) longer.Literal('y');
  CPackWriter overfull;
  overfull.Raw(0, 2);
  for (int i = 0; i < 19; ++i) overfull.Raw(1, 4);  // 19 one-bit codes cannot exist
  CPackWriter noRepeat;
  noRepeat.Raw(0, 2);
  for (int i = 0; i < 19; ++i) noRepeat.Raw(5, 4);
  noRepeat.Raw(16, 5);  // "repeat the length before" as the very first length
  std::string cut;
  {
    CPackWriter w;
    w.Tables();
    for (int i = 0; i < 100; ++i) w.Literal('z');
    // Keeps only the first 300 bytes of the stream that encodes 100 literals.
    cut = w.Finish().substr(0, 300);
  }
  struct SCase {
    const char* what;
    SEntry entry;
    const char* reason;
  };
  const SCase cases[] = {
      {"match before the start", Packed("e", early.Finish(), "xxxxx"),
       "'e': its packed data does not decode: a match reaches back before the start of the data"},
      {"overfull table", Packed("e", overfull.Finish() + std::string(64, '\0'), "?"),
       "'e': its packed data does not decode: a code table of the packed data does not decode"},
      {"repeat with nothing before", Packed("e", noRepeat.Finish() + std::string(64, '\0'), "?"),
       "'e': its packed data does not decode: a code table of the packed data does not decode"},
      {"stream cut short", Packed("e", cut, std::string(100, 'z')),
       "'e': its packed data does not decode: the packed data ends before the entry does"},
  };
  for (const SCase& c : cases) {
    CTempArchive a(Archive({c.entry}));
    SResult r = Extract(a.Path(), "e");
    EXPECT_EQ(r.ok, 0) << c.what;
    EXPECT_EQ(r.reason, c.reason) << c.what;
  }
  // More packed output than the entry's size: only the size is delivered.
  CTempArchive a(Archive({Packed("e", longer.Finish(), std::string(25, 'y'))}));
  SResult r = Extract(a.Path(), "e");
  EXPECT_EQ(r.ok, 1) << r.reason;
  EXPECT_EQ(r.data, std::string(25, 'y'));
}
