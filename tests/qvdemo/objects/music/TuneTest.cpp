// "tune": loading by extension, playing now or later, seeking and stopping,
// and the errors of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "MusicScript.h"
#include "platform/bass/bass.h"
#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/music/DemoClock.h"
#include "qvdemo/objects/music/FMODScriptObject.h"
#include "qvfw/effects/common/DemoTime.h"
#include "tests/platform/bass/MusicFiles.h"

using namespace qvcommon;

namespace qvtest {
namespace {

// The tune is declared first in every script, so it is object 2.
class TuneTest : public MusicScriptTest {
 protected:
  CFMODScriptObject* Tune() { return static_cast<CFMODScriptObject*>(Object(2)); }
};

const char kMidi[] = "MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\xFF\x2F\0";

// A case passes only if the handle for the loader the extension picks is non-zero exactly on
// success and the other handle stays 0. g_hMusicChannel must equal that handle. "Xm" shows the
// match ignores case, and "song" with no extension takes the stream loader.
TEST_F(TuneTest, ExtensionChoosesModuleOrStream) {
  // The loaders look at the bytes, the extension only picks the loader: a
  // module and a WAV of our own stand for every kind.
  const std::vector<unsigned char> mod = OwnModule(1, 1), wav = OwnWav(0.5);
  // Leaves out the string literal's closing zero byte.
  const std::vector<unsigned char> midi(kMidi, kMidi + sizeof(kMidi) - 1);
  struct {
    const char* name;
    const std::vector<unsigned char>& file;
    bool module;
    int error;
  } const cases[] = {
      {"song.xm", mod, true, QV_OK},
      {"song.Xm", mod, true, QV_OK},
      {"song.mp3", wav, false, QV_OK},
      {"song", wav, false, QV_OK},
      // The last character is never taken as the dot: the extension is "XM."
      {"song.xm.", mod, false, QV_ERR_NULL_POINTER},
      {"song.wav", mod, false, QV_ERR_NULL_POINTER},
      {"song.mid", midi, true, QV_ERR_SPECIFIC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.file);
    // Clears the channel so that a handle left by the previous case cannot pass the check below.
    g_hMusicChannel = 0;
    EXPECT_EQ(Run(std::string("object Tune is tune\nTune.load \"") + c.name + "\"\n"), c.error);
    const DWORD handle = c.module ? Tune()->m_hMusic : Tune()->m_hStream;
    EXPECT_EQ(handle != 0, c.error == QV_OK);
    EXPECT_EQ(c.module ? Tune()->m_hStream : Tune()->m_hMusic, 0u);
    EXPECT_EQ(g_hMusicChannel, handle);
    const char* info = c.error == QV_ERR_SPECIFIC       ? "Loading a module from memory failed. FMODScriptObject(393)"
                       : c.error == QV_ERR_NULL_POINTER ? "File: 'FMODScriptObject' Line: '339'"
                                                        : "";
    EXPECT_EQ(LastErrorText(), info);
  }
}

TEST_F(TuneTest, LoadRefusesWhatIsNoFileName) {
  const std::string longName(64, 'a');
  // 64 characters plus ".xm" make 67, above the 63 limit, so the name is refused and m_szName
  // stays empty.
  EXPECT_EQ(Run("object Tune is tune\nTune.load \"" + longName + ".xm\"\n"), QV_ERR_SPECIFIC);
  EXPECT_NE(LastErrorText().find("longer than 63 characters"), std::string::npos);
  EXPECT_STREQ(Tune()->m_szName, "");
  // A non-string argument is a type mismatch, not a file name.
  EXPECT_EQ(Run("object Tune is tune\nTune.load testint\n"), QV_ERR_TYPE_MISMATCH);
  EXPECT_EQ(LastErrorText(), "File: 'FMODScriptObject' Line: '165'");
  EXPECT_EQ(Run("object Tune is tune\nTune.load \"missing.ogg\"\n"), QV_OK);  // printed and cleared
  EXPECT_EQ(Tune()->m_hStream, 0u);
}

TEST_F(TuneTest, PlayWithoutAnythingToPlayFails) {
  EXPECT_EQ(Run("object Tune is tune\nTune.play\n"), QV_ERR_SPECIFIC);
  EXPECT_EQ(LastErrorText(), "Unable to play tune FMODScriptObject(416)");
  // With nothing loaded, continue fails with a null-pointer error instead of the play error.
  EXPECT_EQ(Run("object Tune is tune\nTune.continue at ms 100\n"), QV_ERR_NULL_POINTER);
  EXPECT_EQ(LastErrorText(), "File: 'FMODScriptObject' Line: '534'");
}

TEST_F(TuneTest, ClockStandsUntilAScheduledPlayAndFollowsTheMusicAfter) {
  Write("song.wav", OwnWav(1.0));
  ASSERT_EQ(Run("object Tune is tune\nTune.load \"song.wav\"\nat ms 0\nTune.play\n"), QV_OK);
  EXPECT_NE(g_hMusicChannel, 0u);
  // 4410 frames (100 ms) are rendered before play, and the position must stay at 0.
  BASS_QV_Render(nullptr, 4410);
  EXPECT_EQ(QVDemoTimeFromMusic(g_hMusicChannel), 0) << "moved before play";
  Frame(0);  // the play at 0 takes effect
  Frame(250);
  EXPECT_EQ(g_iDemoTime, 250);
}

TEST_F(TuneTest, PlayWithoutLoadLoadsTheName) {
  Write("song.it", OwnModule(1, 1));
  ASSERT_EQ(Run("object Tune is tune\nset Tune.name to \"song.it\"\nTune.play\n"), QV_OK);
  EXPECT_NE(Tune()->m_hMusic, 0u);
  // Setting the name without a load is enough: play loads it, and 100 ms of rendering moves the
  // clock by 100.
  Frame(100);
  EXPECT_EQ(g_iDemoTime, 100);
}

TEST_F(TuneTest, ContinueAtMovesTheClock) {
  Write("song.s3m", OwnModule(9, 6));  // 69 s
  Write("song.wav", OwnWav(1.0));
  struct {
    const char* file;
    int ms;
    int demotime;
  } const cases[] = {
      {"song.s3m", 61499, 61000},  // modules to the nearest whole second
      {"song.s3m", 61500, 62000},
      {"song.wav", 567, 567},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    ASSERT_EQ(Run(std::string("object Tune is tune\nTune.load \"") + c.file + "\"\nTune.play\nTune.continue at ms " +
                  std::to_string(c.ms) + "\n"),
              QV_OK);
    Frame(0);
    EXPECT_NEAR(g_iDemoTime, c.demotime, 1);
  }
}

TEST_F(TuneTest, StopHoldsTheClock) {
  Write("song.wav", OwnWav(1.0));
  // The 300 ms render moves the clock to 300. After the stop, another 200 ms of rendering leaves
  // it at 300.
  ASSERT_EQ(Run("object Tune is tune\nTune.load \"song.wav\"\nTune.play\n"), QV_OK);
  Frame(300);
  EXPECT_EQ(g_iDemoTime, 300);
  Tune()->FuncStop();  // "stop" acts at once, whatever the script's time
  Frame(200);
  EXPECT_EQ(g_iDemoTime, 300);
}

TEST_F(TuneTest, LoadingAModuleKeepsTheStreamPlayable) {
  Write("song.wav", OwnWav(1.0));
  Write("song.xm", OwnModule(1, 1));
  ASSERT_EQ(Run("object Tune is tune\nTune.load \"song.wav\"\nTune.load \"song.xm\"\nTune.play\n"), QV_OK);
  // Both handles are kept; the clock follows the module, play takes the stream.
  EXPECT_EQ(g_hMusicChannel, Tune()->m_hMusic);
  // The buffer is two channels of 4410 frames.
  std::vector<int16_t> sound(2 * 4410);
  BASS_QV_Render(sound.data(), 4410);
  // A position of 4410 frames of 16-bit stereo is 4410 * 4 bytes. This, together with the
  // non-silent buffer, shows that the stream plays even though the channel follows the module.
  EXPECT_EQ(BASS_ChannelGetPosition(Tune()->m_hStream), 4410u * 4);
  EXPECT_NE(*std::max_element(sound.begin(), sound.end()), 0);
}

}  // namespace
}  // namespace qvtest
