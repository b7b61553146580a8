// Loading modules and streams from memory, and how the library fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "MusicFiles.h"

namespace qvtest {
namespace {

// Both the playing test and the refusal test load modules with these same flags, so a refused file
// cannot be explained by a flag the playable files never used.
constexpr DWORD kModuleFlags = BASS_MUSIC_FT2MOD | BASS_SAMPLE_LOOP;

// One outside test file: its name in the music folder, whether it goes to BASS_MusicLoad or to
// BASS_StreamCreateFile, and whether half a second of it must hold at least one nonzero sample.
struct SFile {
  const char* name;
  bool module;
  bool audible;  // two of the test modules play nothing but silence
};

// Entries are independent, because each handle is freed before the next file is loaded.
const SFile kFiles[] = {
    {"openmpt-test.mod", true, true},       {"PatternJump.mod", true, true},  {"ptoffset.mod", true, true},
    {"openmpt-test.s3m", true, true},       {"ParamMemory.s3m", true, true},  {"PatternDelaysRetrig.s3m", true, true},
    {"libxmp-stereo.s3m", true, true},      {"openmpt-test.xm", true, false}, {"Pickup.xm", true, true},
    {"libxmp-stereo.xm", true, true},       {"LinearSlides.it", true, true},  {"libxmp-test.it", true, false},
    {"libxmp-stereo.it", true, true},       {"test.ogg", false, true},        {"vbr_xing_header.mp3", false, true},
    {"id3_frames.mp3", false, true},        {"test.wav", false, true},        {"8bit_pcm.wav", false, true},
    {"BoatModernEnglish.wav", false, true},
};

using LoadTest = ManualClockTest;

TEST_F(LoadTest, EveryTestFilePlaysFromMemory) {
  QV_REQUIRE_OUTSIDE_FILES();
  for (const SFile& f : kFiles) {
    SCOPED_TRACE(f.name);
    const std::vector<unsigned char> data = ReadMusicFile(f.name);
    // The TRUE argument makes the library read from memory at offset 0 for the vector's length.
    // The handle is freed at the end of the same iteration, before `data` goes out of scope.
    const DWORD h = f.module
                        ? BASS_MusicLoad(TRUE, data.data(), 0, static_cast<DWORD>(data.size()), kModuleFlags)
                        : BASS_StreamCreateFile(TRUE, data.data(), 0, static_cast<DWORD>(data.size()), BASS_MP3_SETPOS);
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    ASSERT_TRUE(f.module ? BASS_MusicPlay(h) : BASS_StreamPlay(h, FALSE, 0));
    EXPECT_EQ(BASS_ChannelIsActive(h), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
    // 50 ms is shorter than every file, so the position moves by exactly that.
    Render(2205);
    // Positions are in bytes of 16-bit stereo, so 2205 frames at 44.1 kHz, which is 50 ms, is 2205
    // × 4 = 8820 bytes.
    EXPECT_EQ(BASS_ChannelGetPosition(h), 2205u * 4);
    const std::vector<int16_t> more = Render(22050);
    // Picks the sample furthest from zero by absolute value; comparing only `loudest > 0` tells
    // silence apart from any sound at all.
    const int loudest = std::abs(
        *std::max_element(more.begin(), more.end(), [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); }));
    EXPECT_EQ(loudest > 0, f.audible);
    // Each kind is freed with its own function; the other one refuses the handle, as the
    // stale-handle test shows.
    EXPECT_TRUE(f.module ? BASS_MusicFree(h) : BASS_StreamFree(h));
  }
}

TEST_F(LoadTest, DamagedAndForeignFilesAreRefused) {
  const std::vector<unsigned char> mod = OwnModule(1, 1);
  const std::vector<unsigned char> wav = OwnWav(0.1);
  const std::vector<unsigned char> zeros(4096, 0);
  // A MIDI file goes to the module loader by its extension; libopenmpt has no
  // MIDI player.
  const std::vector<unsigned char> midi = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                           96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
  // `size` can be shorter than `data`, which is how the truncated cases cut a valid file. `data`
  // is a reference to vectors that live for the whole test.
  struct {
    const char* what;
    const std::vector<unsigned char>& data;
    size_t size;
    bool module;
  } const cases[] = {
      {"truncated module", mod, 40, true},
      {"zeros as a module", zeros, zeros.size(), true},
      {"MIDI as a module", midi, midi.size(), true},
      {"truncated WAV header", wav, 30, false},
      {"zeros as a stream", zeros, zeros.size(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The WAV header that MakeWav writes is 44 bytes, so 30 bytes stops inside the "fmt " chunk.
    // The 40-byte module keeps only its opening bytes.
    const auto size = static_cast<DWORD>(c.size);
    const DWORD h = c.module ? BASS_MusicLoad(TRUE, c.data.data(), 0, size, kModuleFlags)
                             : BASS_StreamCreateFile(TRUE, c.data.data(), 0, size, BASS_MP3_SETPOS);
    EXPECT_EQ(h, 0u);
    // Every case, the MIDI file included, must fail as a file-format error and not as some other
    // error.
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
  }
}

TEST_F(LoadTest, StaleAndWrongKindHandlesFailWithoutEffect) {
  const std::vector<unsigned char> wav = OwnWav(0.1);
  const HSTREAM s = BASS_StreamCreateFile(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 0);
  ASSERT_NE(s, 0u);
  // A stream handle given to the module functions is refused with BASS_ERROR_HANDLE. The stream
  // stays valid, so BASS_StreamFree still succeeds after BASS_MusicFree fails.
  EXPECT_FALSE(BASS_MusicPlay(s));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  EXPECT_FALSE(BASS_MusicFree(s));
  ASSERT_TRUE(BASS_StreamFree(s));

  // BASS_DATA_FFT512 fills 256 floats, the 1024 bytes that SpectrumTest expects.
  float bins[256];
  // From here `s` is a freed handle. Each query must report failure in its own way: (QWORD)-1 for
  // the byte values, a negative time, or FALSE.
  EXPECT_EQ(BASS_ChannelGetPosition(s), static_cast<QWORD>(-1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  EXPECT_LT(BASS_ChannelBytes2Seconds(s, 0), 0.0f);
  EXPECT_EQ(BASS_ChannelSeconds2Bytes(s, 1.0f), static_cast<QWORD>(-1));
  EXPECT_EQ(BASS_ChannelGetData(s, bins, BASS_DATA_FFT512), static_cast<DWORD>(-1));
  EXPECT_FALSE(BASS_ChannelSetPosition(s, 0));
  EXPECT_FALSE(BASS_ChannelStop(s));
  EXPECT_FALSE(BASS_ChannelStop(0));
  // A dead handle reads as stopped rather than as an error.
  EXPECT_EQ(BASS_ChannelIsActive(s), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
}

// This test has no fixture, so it starts with the library not initialised.
TEST(LibraryLifetime, CallsOutsideInitFailAndInitTwiceIsRefused) {
  EXPECT_FALSE(BASS_Update());
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  const unsigned char byte = 0;
  // A one-byte memory file is refused for the missing init, not for its format, so init is checked
  // before the data.
  EXPECT_EQ(BASS_StreamCreateFile(TRUE, &byte, 0, 1, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);

  ASSERT_TRUE(BASS_Init(-1, 44100, BASS_DEVICE_LATENCY, nullptr));
  // The second BASS_Init fails with BASS_ERROR_ALREADY, and the first stays usable for Start,
  // Update and Stop.
  EXPECT_FALSE(BASS_Init(-1, 44100, BASS_DEVICE_LATENCY, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  EXPECT_TRUE(BASS_Start());
  EXPECT_TRUE(BASS_Update());
  EXPECT_TRUE(BASS_Stop());
  EXPECT_TRUE(BASS_Free());
  // The second Free has nothing left to free and returns FALSE.
  EXPECT_FALSE(BASS_Free());
}

TEST(LibraryLifetime, UnknownDriverFallsBackToTheSilentDevice) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // The old value is copied now, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const BOOL ok = BASS_Init(-1, 44100, BASS_DEVICE_LATENCY, nullptr);
  // The driver name is read before BASS_Free, and the variable is restored before any check, so
  // later tests never see the bogus driver.
  const std::string driver = BASS_QV_GetDriver();
  BASS_Free();
  if (old)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  EXPECT_TRUE(ok);
  EXPECT_EQ(driver, "dummy");
}

}  // namespace
}  // namespace qvtest
