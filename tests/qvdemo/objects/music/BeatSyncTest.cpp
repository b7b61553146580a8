// "BeatSync": the level from the spectrum, its decay, and the windows that
// save, drive and restore a member.
#include <gtest/gtest.h>

#include <cmath>

#include "MusicScript.h"
#include "platform/bass/bass.h"
#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/music/BeatSyncScriptObject.h"
#include "qvdemo/objects/music/DemoClock.h"
#include "qvdemo/script/GlobalScriptObject.h"
#include "qvfw/effects/common/DemoTime.h"
#include "tests/platform/bass/MusicFiles.h"

using namespace qvcommon;

namespace qvtest {
namespace {

class BeatSyncTest : public MusicScriptTest {
 protected:
  CGlobalScriptObject* Global() { return static_cast<CGlobalScriptObject*>(Object(0)); }
  CBeatSyncScriptObject* Sync() { return static_cast<CBeatSyncScriptObject*>(Object(2)); }
  void WriteWav(const std::string& name, const std::vector<int16_t>& samples) {
    const std::vector<unsigned char> wav = MakeWav(samples, 2, 44100);
    Write(name, std::string(wav.begin(), wav.end()));
  }
};

// Silence gives the lowest value the sync drives, 0.5 (0.5 + 0^1.5 * 1.5). Frame is relative, so
// the frames fall at 0, 200 and 500. At 200, inside the window from 100 to 400, testfloat is 8 *
// 0.5 = 4 and each part of testv3 gains 0.5. At 500 the window has ended and both members are back
// to their saved values.
TEST_F(BeatSyncTest, SilenceGivesMinAndTheWindowEndRestoresTheMember) {
  WriteWav("silence.wav", std::vector<int16_t>(2 * 44100, 0));
  ASSERT_EQ(Run("object Sync is BeatSync\nobject Tune is tune\nTune.load \"silence.wav\"\nTune.play\n"
                "set testfloat to 8\nset testv3 to \"(1,2,3)\"\n"
                "at ms 100\nSync.syncmul testfloat for 300 ms\nSync.syncadd testv3 for 300 ms\n"),
            QV_OK);
  Frame(0);
  Frame(200);
  EXPECT_FLOAT_EQ(Global()->m_fTestFloat, 4.0f);
  EXPECT_FLOAT_EQ(Global()->m_afTestV3[0], 1.5f);
  EXPECT_FLOAT_EQ(Global()->m_afTestV3[2], 3.5f);
  Frame(300);
  EXPECT_FLOAT_EQ(Global()->m_fTestFloat, 8.0f);
  EXPECT_FLOAT_EQ(Global()->m_afTestV3[0], 1.0f);
  EXPECT_FLOAT_EQ(Global()->m_afTestV3[2], 3.0f);
}

TEST_F(BeatSyncTest, LoudBandRaisesTheLevel) {
  // A full-scale sine in the middle of bin 8 fills bins 7 to 9 (0.5, 1, 0.5):
  // the band 1 to 15 averages 2 / 15, times the factor 1.5 gives 0.2.
  WriteWav("sine.wav", Sine(8 * 44100.0 / 512, 44100));
  ASSERT_EQ(Run("object Sync is BeatSync\nobject Tune is tune\nTune.load \"sine.wav\"\nTune.play\n"
                "set testfloat to 1\nat ms 0\nSync.syncmul testfloat for 1000 ms\n"),
            QV_OK);
  // The frames fall at 0 and 100, so the second one is inside the window from 0 to 1000. The
  // driven value is 0.5 + 0.2^1.5 * 1.5, about 0.634, times the starting 1.
  Frame(0);
  Frame(100);
  EXPECT_NEAR(Sync()->m_fLevel, 0.2f, 0.01f);
  EXPECT_NEAR(Global()->m_fTestFloat, 0.5f + std::pow(0.2f, 1.5f) * 1.5f, 0.01f);
}

// The level falls with elapsed demo time and stops at 0. Going 1000 to 1750 takes 0.5 off, and the
// repeated 1750 shows that no elapsed time means no fall. Going to 2050 takes another 0.2 off, and
// at 3000 the level is held at 0 instead of going negative.
TEST_F(BeatSyncTest, LevelDecaysByOneOverDamping) {
  ASSERT_EQ(Run("object Sync is BeatSync\nset Sync.low to 10\nset Sync.high to 10\nset Sync.factor to 1\n"), QV_OK);
  g_hMusicChannel = 0;  // no fetch succeeds: the buffer keeps what the test puts there
  g_afBeatSyncFFT[10] = 1.0f;
  g_iDemoTime = 1000;
  // The first Update reads bin 10 alone at 1.0; with factor 1 this sets the level to 1.
  Sync()->Update();
  EXPECT_FLOAT_EQ(Sync()->m_fLevel, 1.0f);
  g_afBeatSyncFFT[10] = 0.0f;
  struct {
    int time;
    float level;
  } const steps[] = {{1750, 0.5f}, {1750, 0.5f}, {2050, 0.3f}, {3000, 0.0f}};
  for (const auto& s : steps) {
    g_iDemoTime = s.time;
    const float v = Sync()->Update();
    EXPECT_NEAR(Sync()->m_fLevel, s.level, 1e-5) << s.time;
    // Every result goes through the same mapping, 0.5 + level^1.5 * 1.5; at level 0.5 that is
    // about 1.03.
    EXPECT_NEAR(v, 0.5f + std::pow(s.level, 1.5f) * 1.5f, 1e-5) << s.time;
  }
}

// With factor 1, the threshold at 0 and only bin 255 set, the level comes out as the plain average
// over the band.
TEST_F(BeatSyncTest, BandAndDampingOutsideTheirRangeAreHeldIn) {
  ASSERT_EQ(Run("object Sync is BeatSync\n"), QV_OK);
  g_hMusicChannel = 0;
  std::fill(std::begin(g_afBeatSyncFFT), std::end(g_afBeatSyncFFT), 0.0f);
  g_afBeatSyncFFT[255] = 1.0f;
  CBeatSyncScriptObject& sync = *Sync();
  sync.m_fFactor = 1.0f;
  sync.m_fTreshold = 0.0f;
  sync.m_iLow = 300;  // both become 255
  sync.m_iHigh = 1000;
  g_iDemoTime = 10;
  sync.Update();
  EXPECT_FLOAT_EQ(sync.m_fLevel, 1.0f);
  // The swapped band 10..255 has 246 bins with only the last one at 1, so the average is 1/246.
  sync.m_iLow = 255;  // turned round: the band 10 to 255
  sync.m_iHigh = 10;
  sync.m_iDamping = 0;
  g_iDemoTime = 20;
  const float v = sync.Update();
  EXPECT_FLOAT_EQ(sync.m_fLevel, 1.0f / 246);
  EXPECT_FALSE(std::isnan(v));
  g_iDemoTime = 20;  // no time passed with no damping: no NaN either
  EXPECT_FALSE(std::isnan(sync.Update()));
}

// testint is an integer, so both calls stop the run with a type mismatch and a message giving the
// refusing source position. The event count of 0 shows that no window was scheduled.
TEST_F(BeatSyncTest, TargetsOtherThanFloatsAndVectorsScheduleNothing) {
  struct {
    const char* call;
    const char* position;
  } const cases[] = {
      {"syncadd", "File: 'BeatSyncScriptObject' Line: '122'"},
      {"syncmul", "File: 'BeatSyncScriptObject' Line: '80'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Run(std::string("object Sync is BeatSync\nat ms 10\nSync.") + c.call + " testint for 100 ms\n"),
              QV_ERR_TYPE_MISMATCH);
    EXPECT_EQ(LastErrorText(), c.position);
    EXPECT_EQ(m_pEvents->GetEventCount(), 0u);
  }
}

}  // namespace
}  // namespace qvtest
