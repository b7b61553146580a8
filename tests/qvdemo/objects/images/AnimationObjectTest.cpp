// "Animation": frame selection by demo time for each show type, the frames it
// refuses, and the frame it draws, headless.
#include "qvdemo/objects/images/AnimationScriptObject.h"
#include "tests/common/ScriptFixture.h"

namespace {

using qvtest::NearRGB;

constexpr DWORD kColours[3] = {0xFF0000, 0x00FF00, 0x0000FF};

class AnimationObjectTest : public qvtest::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    g_cAnimationDirection = 1;
    WriteSolid("red.png", 16, 16, 0xFFFF0000);
    WriteSolid("green.png", 16, 16, 0xFF00FF00);
    WriteSolid("blue.png", 16, 16, 0xFF0000FF);
    WriteSolid("wide.png", 32, 16, 0xFFFFFFFF);
  }

  // Script lines that declare an animation of the three colours.
  static std::string Declare(const std::string& name, int type, int delay, int frames = 3) {
    static const char* const kFiles[3] = {"red.png", "green.png", "blue.png"};
    std::string s = "object " + name + " is Animation\n";
    for (int i = 0; i < frames; ++i) s += name + ".addimage \"" + kFiles[i] + "\"\n";
    return s + "set " + name + ".type to " + std::to_string(type) + "\nset " + name + ".delay to " +
           std::to_string(delay) + "\n";
  }

  CAnimationScriptObject* Anim(const char* name) { return Object<CAnimationScriptObject>(name); }
};

TEST_F(AnimationObjectTest, DrawsTheFrameOfTheDemoTime) {
  ASSERT_TRUE(RunScript("demo anim\n" + Declare("anim", QV_ANIMATION_LOOP, 100) + R"(
anim.show
at ms 340
set anim.x to 0.5
)")) << m_sError;
  // A step is due once last step + delay lies before the demo time.
  const struct {
    int time, frame, left;
  } frames[] = {{0, 0, 8}, {100, 0, 8}, {101, 1, 8}, {250, 2, 8}, {301, 0, 8}, {350, 0, 408}, {401, 1, 408}};
  for (const auto& f : frames) {
    PlayFrame(f.time);
    EXPECT_TRUE(NearRGB(BackPixel(f.left, 8), kColours[f.frame], 0)) << f.time;
    // The frame is 16 x 16 at the object's place and nowhere else.
    EXPECT_TRUE(NearRGB(BackPixel(f.left + 12, 8), 0x000000, 0)) << f.time;
    EXPECT_TRUE(NearRGB(BackPixel(f.left, 20), 0x000000, 0)) << f.time;
  }
}

TEST_F(AnimationObjectTest, BlendAndTintReachTheFrameThatDraws) {
  ASSERT_TRUE(RunScript("demo blend\n" + Declare("anim", QV_ANIMATION_LOOP, 100) + R"(
set anim.col to 65535
set anim.a to 0.5
anim.show
at ms 150
anim.setsrcblendmode to "ONE"
anim.setdstblendmode to "ONE"
)")) << m_sError;
  // Red frame, tint without red, half alpha over grey: the grey shows through.
  PlayFrame(0, 0xFF404040);
  EXPECT_TRUE(NearRGB(BackPixel(8, 8), 0x202020, 1)) << std::hex << BackPixel(8, 8);
  // Green frame added to grey at full strength (factors one, one).
  // (The change is called after the drawing in the frame it comes due.)
  PlayFrame(150, 0xFF404040);
  PlayFrame(160, 0xFF404040);
  EXPECT_TRUE(NearRGB(BackPixel(8, 8), 0x40FF40, 1)) << std::hex << BackPixel(8, 8);
}

TEST_F(AnimationObjectTest, EachShowTypeStepsByDemoTime) {
  ASSERT_TRUE(RunScript("demo types\n" + Declare("once", QV_ANIMATION_ONCE, 100) +
                        Declare("loop", QV_ANIMATION_LOOP, 100) + Declare("ping", QV_ANIMATION_PINGPONG, 100) +
                        Declare("fast", QV_ANIMATION_LOOP, 0) + "once.show\nloop.show\nping.show\nfast.show\n"))
      << m_sError;
  const struct {
    int time, once, loop, ping;
  } steps[] = {{0, 0, 0, 0},   {100, 0, 0, 0}, {101, 1, 1, 1}, {201, 2, 2, 2}, {250, 2, 2, 2},
               {301, 2, 0, 1}, {401, 2, 1, 0}, {501, 2, 2, 1}, {601, 2, 0, 2}};
  for (const auto& s : steps) {
    PlayFrame(s.time);
    EXPECT_EQ(Anim("once")->GetCurrentFrame(), s.once) << s.time;
    EXPECT_EQ(Anim("loop")->GetCurrentFrame(), s.loop) << s.time;
    EXPECT_EQ(Anim("ping")->GetCurrentFrame(), s.ping) << s.time;
    // A delay of 0 steps once per millisecond.
    EXPECT_EQ(Anim("fast")->GetCurrentFrame(), s.time == 0 ? 0 : (s.time - 1) % 3) << s.time;
  }
  // A jump of weeks is caught up at once and stays in the list.
  PlayFrame(2000000000);
  EXPECT_EQ(Anim("fast")->GetCurrentFrame(), (2000000000 - 1) % 3);
  EXPECT_EQ(Anim("once")->GetCurrentFrame(), 2);
  EXPECT_GE(Anim("ping")->GetCurrentFrame(), 0);
  EXPECT_LT(Anim("ping")->GetCurrentFrame(), 3);
}

TEST_F(AnimationObjectTest, RandomPicksAnotherFrameOncePerDelay) {
  ASSERT_TRUE(RunScript("demo random\n" + Declare("dice", QV_ANIMATION_RANDOM, 100) + "dice.show\n")) << m_sError;
  CAnimationScriptObject* dice = Anim("dice");
  PlayFrame(99);
  EXPECT_EQ(dice->GetCurrentFrame(), 0);
  int previous = 0;
  for (int t = 100; t < 2000; t += 100) {
    PlayFrame(t);
    EXPECT_NE(dice->GetCurrentFrame(), previous) << t;
    previous = dice->GetCurrentFrame();
    PlayFrame(t + 99);
    EXPECT_EQ(dice->GetCurrentFrame(), previous) << t + 99;
    EXPECT_TRUE(NearRGB(BackPixel(8, 8), kColours[previous], 0)) << t + 99;
  }
}

TEST_F(AnimationObjectTest, PingPongAnimationsShareOneDirection) {
  ASSERT_TRUE(RunScript("demo share\n" + Declare("two", QV_ANIMATION_PINGPONG, 100, 2) +
                        Declare("three", QV_ANIMATION_PINGPONG, 100) + "two.show\nthree.show\n"))
      << m_sError;
  PlayFrame(101);
  EXPECT_EQ(Anim("two")->GetCurrentFrame(), 1);
  EXPECT_EQ(Anim("three")->GetCurrentFrame(), 1);
  // The two-frame animation turns at its end, and the three-frame one, which
  // alone would go on to its last frame, turns with it.
  PlayFrame(201);
  EXPECT_EQ(Anim("two")->GetCurrentFrame(), 0);
  EXPECT_EQ(Anim("three")->GetCurrentFrame(), 0);
  EXPECT_EQ(g_cAnimationDirection, -1);
}

TEST_F(AnimationObjectTest, ALaterShowDoesNotHoldAnEarlierOne) {
  ASSERT_TRUE(RunScript("demo again\n" + Declare("anim", QV_ANIMATION_LOOP, 100) + R"(
anim.show
at ms 1000
anim.show
)")) << m_sError;
  PlayFrame(101);
  EXPECT_EQ(Anim("anim")->GetCurrentFrame(), 1);
  // The second show counts its steps from 1000 on, from the frame it finds.
  PlayFrame(1000);
  EXPECT_EQ(Anim("anim")->GetCurrentFrame(), 1);
  EXPECT_EQ(Anim("anim")->GetLastStepTime(), 1000);
  PlayFrame(1101);
  EXPECT_EQ(Anim("anim")->GetCurrentFrame(), 2);
  EXPECT_TRUE(NearRGB(BackPixel(8, 8), kColours[2], 0));
}

TEST_F(AnimationObjectTest, RefusedFramesAndShows) {
  const struct {
    const char* script;
    int code;
    const char* info;
    int frames;
  } cases[] = {
      {"a.addimage \"red.png\"\na.addimage \"wide.png\"\n", 2,
       "ERROR: animation::add failed. bitmap 'wide.png' has to be of dimension (16/16) according to first inserted "
       "element.",
       1},
      {"a.addwithalpha image \"red.png\" alpha \"wide.png\"\n", 7,
       "ERROR: LoadImage failed: 'Alphamap is not same size as img.'", 0},
      {"a.show\n", 2, "ERROR: animation::show: no files added.", 0},
      {"a.addimage \"red.png\"\nset a.type to 4\na.show\n", 17, "anim::showType", 1},
      {"a.addimage \"red.png\"\na.setblendop to \"SRCALPHA\"\n", 17, "No valid blendmode specified!", 1},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(RunScript(std::string("demo refused\nobject a is Animation\n") + c.script)) << c.script;
    EXPECT_EQ(m_sError, std::to_string(c.code) + ": " + c.info) << c.script;
    CAnimationScriptObject* a = Anim("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetFrameCount(), c.frames) << c.script;
    EXPECT_EQ(a->m_iRenderEvent, -1) << c.script;
  }
}

TEST_F(AnimationObjectTest, AMissingFileIsSkippedAndTheNextFrameSetsTheSize) {
  ASSERT_TRUE(RunScript(R"(
demo missing
object a is Animation
a.addimage "missing.png"
a.addimage "wide.png"
a.addwithalpha image "wide.png" alpha "wide.png"
a.fitToScreen
)")) << m_sError;
  CAnimationScriptObject* a = Anim("a");
  EXPECT_EQ(a->GetFrameCount(), 2);
  EXPECT_EQ(a->GetFrameWidth(), 32);
  EXPECT_EQ(a->GetFrameHeight(), 16);
  EXPECT_FLOAT_EQ(a->m_fW, qvcore::Width() / 32.0f);
  EXPECT_FLOAT_EQ(a->m_fH, qvcore::Height() / 16.0f);
  EXPECT_FLOAT_EQ(a->GetFrame(1)->m_fScaleX, a->m_fW);
}

}  // namespace
