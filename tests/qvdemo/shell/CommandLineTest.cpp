// The player's command line.
#include "qvdemo/shell/CommandLine.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace qvdemo;

namespace {
// Parses an argument list that must be accepted (result 0), with the parser's message shown on
// failure. The struct is returned even then, so the callers' checks still show which fields came
// out wrong.
SCommandLine Parse(std::vector<std::string> v) {
  SCommandLine cmd;
  std::string strError;
  EXPECT_EQ(QVParseCommandLine(v, cmd, strError), 0) << strError;
  return cmd;
}
}  // namespace

// An empty argument list leaves the demo folder empty (the working directory), not windowed and
// not capturing.
TEST(CommandLine, NoArgumentsPlayTheWorkingDirectoryFullScreen) {
  SCommandLine cmd = Parse({});
  EXPECT_EQ(cmd.strDemoDir, "");
  EXPECT_FALSE(cmd.bWindow);
  EXPECT_FALSE(cmd.bCapture);
}

TEST(CommandLine, CaptureTakesItsFolderFpsAndEndInEitherSpelling) {
  // Values come either as the next word (--capture out, --until 1500) or after '=' (--fps=25). A
  // bare word that is not an option's value becomes the demo folder.
  SCommandLine cmd = Parse({"--capture", "out", "--fps=25", "--until", "1500", "demo"});
  EXPECT_TRUE(cmd.bCapture);
  EXPECT_EQ(cmd.strCaptureDir, "out");
  EXPECT_EQ(cmd.nFps, 25);
  EXPECT_EQ(cmd.nUntilMs, 1500);
  EXPECT_EQ(cmd.strDemoDir, "demo");

  // "--" ends option parsing, so the word after it is taken as the folder even though it starts
  // with dashes.
  cmd = Parse({"--window", "--fullscreen", "--", "--odd-folder"});
  EXPECT_FALSE(cmd.bWindow);  // the last of the two wins
  EXPECT_EQ(cmd.strDemoDir, "--odd-folder");
  // With --capture alone, the frame rate is 30 and keep-going is off.
  EXPECT_EQ(Parse({"--capture=x"}).nFps, 30);
  EXPECT_FALSE(Parse({"--capture=x"}).bKeepGoing);
  EXPECT_TRUE(Parse({"--capture=x", "--keep-going"}).bKeepGoing);
}

TEST(CommandLine, TheWorkflowOptions) {
  // --no-watch clears bWatch, which is set when no option is given (checked just below); --frames
  // stays off unless named.
  SCommandLine cmd = Parse({"--start-at", "5000", "--no-watch", "demo"});
  EXPECT_EQ(cmd.nStartAtMs, 5000);
  EXPECT_FALSE(cmd.bWatch);
  EXPECT_FALSE(cmd.bFrames);
  EXPECT_TRUE(Parse({}).bWatch);
  // --frames, --wav and --overview are accepted here because --capture is given; --start-at also
  // takes the '=' spelling.
  cmd = Parse({"--capture", "o", "--frames", "--wav", "--overview=sheet.png", "--start-at=250"});
  EXPECT_TRUE(cmd.bFrames);
  EXPECT_TRUE(cmd.bWav);
  EXPECT_EQ(cmd.strOverview, "sheet.png");
  EXPECT_EQ(cmd.nStartAtMs, 250);
}

TEST(CommandLine, RefusesWhatItCannotMeanWithAMessage) {
  // Each list must be refused with result 1 and a message that starts with "qvdemo: ". The cases
  // cover a missing value, a frame rate of 0 or with trailing text, a negative time, capture-only
  // options without --capture, a value given to a plain switch, an unknown option and two folders.
  const std::vector<std::vector<std::string>> aBad = {
      {"--capture"},
      {"--capture", "o", "--fps", "0"},
      {"--capture", "o", "--fps", "30x"},
      {"--capture", "o", "--until", "-5"},
      {"--fps", "30"},  // only with --capture
      {"--keep-going"},
      {"--frames"},
      {"--wav", "demo"},
      {"--overview", "x.png"},
      {"--start-at", "-1"},
      {"--start-at"},
      {"--no-watch=1"},
      {"--frobnicate"},
      {"--window=yes"},
      {"a", "b"},
  };
  for (const auto& v : aBad) {
    SCommandLine cmd;
    std::string strError;
    EXPECT_EQ(QVParseCommandLine(v, cmd, strError), 1) << v[0];
    // rfind with position 0 only matches at the start, so this checks that the message begins with
    // the prefix.
    EXPECT_EQ(strError.rfind("qvdemo: ", 0), 0u) << strError;
  }
}

namespace {
// Ties references to the fields the table below compares, so two structs compare field by field in
// one tuple ==. A field left out of this list is never checked.
auto Fields(const SCommandLine& c) {
  return std::tie(c.strDemoDir, c.bWindow, c.bCapture, c.strCaptureDir, c.nFps, c.nUntilMs, c.bKeepGoing, c.bFrames,
                  c.bWav, c.bVideo, c.strOverview, c.nStartAtMs, c.bWatch, c.nRerunLimitS, c.bHelp, c.bVersion,
                  c.nWidth, c.nHeight, c.nSamples);
}
// Starts from a default SCommandLine and applies the captureless lambda (which converts to this
// function pointer), so each expected value lists only what differs from the defaults.
SCommandLine With(void (*fnSet)(SCommandLine&)) {
  SCommandLine c;
  fnSet(c);
  return c;
}
}  // namespace

// Every option in each of its spellings, what it sets (every field compared),
// and the exact message of each refusal.
TEST(CommandLine, EveryOptionSetsItsFieldOrSaysWhyNot) {
  // Each argument list is paired with the whole struct it must produce.
  const struct {
    std::vector<std::string> vArgs;
    SCommandLine expected;
  } aGood[] = {
      {{"--help"}, With([](SCommandLine& c) { c.bHelp = true; })},
      {{"-h"}, With([](SCommandLine& c) { c.bHelp = true; })},
      {{"--help", "--frames"}, With([](SCommandLine& c) { c.bHelp = c.bFrames = true; })},
      {{"--version"}, With([](SCommandLine& c) { c.bVersion = true; })},
      {{"--window"}, With([](SCommandLine& c) { c.bWindow = true; })},
      {{"--window", "--fullscreen"}, With([](SCommandLine&) {})},
      {{"--capture", "out"}, With([](SCommandLine& c) { c.bCapture = true, c.strCaptureDir = "out"; })},
      {{"--capture=out", "--frames", "--wav", "--no-video"}, With([](SCommandLine& c) {
         // Turning video off is accepted because frames and sound are still written; with
         // --no-video alone the capture is refused below.
         c.bCapture = c.bFrames = c.bWav = true, c.strCaptureDir = "out", c.bVideo = false;
       })},
      {{"--capture", "o", "--overview", "s.png", "--keep-going"},
       With([](SCommandLine& c) { c.bCapture = c.bKeepGoing = true, c.strCaptureDir = "o", c.strOverview = "s.png"; })},
      {{"--capture", "o", "--fps", "1000", "--until=0"},
       With([](SCommandLine& c) { c.bCapture = true, c.strCaptureDir = "o", c.nFps = 1000, c.nUntilMs = 0; })},
      {{"--start-at", "2147483647", "--no-watch", "d"},
       With([](SCommandLine& c) { c.nStartAtMs = 2147483647, c.bWatch = false, c.strDemoDir = "d"; })},
      {{"--rerun-limit", "0"}, With([](SCommandLine& c) { c.nRerunLimitS = 0; })},
      {{"--rerun-limit=86400"}, With([](SCommandLine& c) { c.nRerunLimitS = 86400; })},
      {{"--", "-x"}, With([](SCommandLine& c) { c.strDemoDir = "-x"; })},
      {{"-"}, With([](SCommandLine& c) { c.strDemoDir = "-"; })},
      {{"--size", "1920x1080"}, With([](SCommandLine& c) { c.nWidth = 1920, c.nHeight = 1080; })},
      {{"--size=640X480", "--aa", "4"}, With([](SCommandLine& c) { c.nWidth = 640, c.nHeight = 480, c.nSamples = 4; })},
      {{"--size", "16384x1"}, With([](SCommandLine& c) { c.nWidth = 16384, c.nHeight = 1; })},
      {{"--aa=1"}, With([](SCommandLine& c) { c.nSamples = 1; })},
      {{"--capture", "o", "--frames", "--no-video", "--size", "1281x721"}, With([](SCommandLine& c) {
         // An odd size such as 1281x721 passes because no video is made; with video, 1281x720 is
         // refused below for its odd width.
         c.bCapture = c.bFrames = true, c.bVideo = false, c.strCaptureDir = "o", c.nWidth = 1281, c.nHeight = 721;
       })},
  };
  // For each case the parse must succeed and every compared field must match the expected struct,
  // defaults included.
  for (const auto& g : aGood) {
    SCommandLine cmd;
    std::string strError;
    EXPECT_EQ(QVParseCommandLine(g.vArgs, cmd, strError), 0) << g.vArgs[0] << ": " << strError;
    // On a mismatch only the first argument is printed, which is enough to find the case in the
    // table.
    EXPECT_TRUE(Fields(cmd) == Fields(g.expected)) << g.vArgs[0];
  }

  // Each argument list is paired with the exact message it must produce. The limits are tested at
  // their edges: a start time of 2147483648, one past the largest 32-bit int, is refused, a frame
  // rate of 1001 is refused while 1000 passes above, and a rerun limit of 86401 is refused while
  // 86400 passes. A size with too many digits counts as a malformed size, not an oversized one.
  // With --aa 4, a width of 4200 needs 16800 samples across, more than the 16384 allowed.
  const struct {
    std::vector<std::string> vArgs;
    const char* pcError;
  } aBad[] = {
      {{"--capture"}, "qvdemo: --capture needs an output folder"},
      {{"--capture="}, "qvdemo: --capture needs an output folder"},
      {{"--capture", "o", "--overview"}, "qvdemo: --overview needs a file name"},
      {{"--start-at", "x"}, "qvdemo: --start-at needs a time in milliseconds"},
      {{"--start-at", "2147483648"}, "qvdemo: --start-at needs a time in milliseconds"},
      {{"--capture", "o", "--fps", "1001"}, "qvdemo: --fps needs a number from 1 to 1000"},
      {{"--capture", "o", "--fps="}, "qvdemo: --fps needs a number from 1 to 1000"},
      {{"--capture", "o", "--until", "-5"}, "qvdemo: --until needs a time in milliseconds"},
      {{"--rerun-limit", "-1"}, "qvdemo: --rerun-limit needs a number of seconds from 0 to 86400"},
      {{"--rerun-limit", "86401"}, "qvdemo: --rerun-limit needs a number of seconds from 0 to 86400"},
      {{"--window=yes"}, "qvdemo: option '--window' doesn't allow an argument"},
      {{"--help=1"}, "qvdemo: option '--help' doesn't allow an argument"},
      {{"--frobnicate=1"}, "qvdemo: unrecognized option '--frobnicate=1'"},
      {{"-x"}, "qvdemo: unrecognized option '-x'"},
      {{"-h=1"}, "qvdemo: unrecognized option '-h=1'"},
      {{"--frames", "--keep-going"}, "qvdemo: --keep-going works only with --capture"},
      {{"--no-video", "--overview", "s.png"}, "qvdemo: --overview works only with --capture"},
      {{"--frames", "--until", "5", "--wav"}, "qvdemo: --until works only with --capture"},
      {{"--fps", "5", "--until", "5", "--wav"}, "qvdemo: --fps works only with --capture"},
      {{"--capture", "o", "--no-video"}, "qvdemo: --no-video needs --frames or --wav, or the capture writes nothing"},
      {{"a", "b"}, "qvdemo: more than one demo folder given ('b')"},
      {{"--size", "1920"}, "qvdemo: --size needs a size WIDTHxHEIGHT, such as 1920x1080"},
      {{"--size", "1920x"}, "qvdemo: --size needs a size WIDTHxHEIGHT, such as 1920x1080"},
      {{"--size", "x1080"}, "qvdemo: --size needs a size WIDTHxHEIGHT, such as 1920x1080"},
      {{"--size", "-1920x1080"}, "qvdemo: --size needs a size WIDTHxHEIGHT, such as 1920x1080"},
      {{"--size", "+1920x1080"}, "qvdemo: --size needs a size WIDTHxHEIGHT, such as 1920x1080"},
      {{"--size", "1920x1080x2"}, "qvdemo: --size needs a size WIDTHxHEIGHT, such as 1920x1080"},
      {{"--size", "1920 x 1080"}, "qvdemo: --size needs a size WIDTHxHEIGHT, such as 1920x1080"},
      {{"--size", "99999999999x1"}, "qvdemo: --size needs a size WIDTHxHEIGHT, such as 1920x1080"},
      {{"--size="}, "qvdemo: --size needs a size WIDTHxHEIGHT, such as 1920x1080"},
      {{"--size", "0x600"}, "qvdemo: --size 0x600 has no pixels: width and height must be at least 1"},
      {{"--size", "800x0"}, "qvdemo: --size 800x0 has no pixels: width and height must be at least 1"},
      {{"--size", "16385x600"}, "qvdemo: --size 16385x600 is larger than the device allows (16384 pixels a side)"},
      {{"--size", "40000x30000"}, "qvdemo: --size 40000x30000 is larger than the device allows (16384 pixels a side)"},
      // 4 × 4200 samples across.
      {{"--aa", "4", "--size", "4200x3150"},
       "qvdemo: --size 4200x3150 with --aa 4 is larger than the device allows (16384 pixels a side)"},
      {{"--capture", "o", "--size", "1281x720"},
       "qvdemo: --size 1281x720 cannot be a video: its width and height must be even"},
      {{"--aa", "0"}, "qvdemo: --aa needs a number from 1 to 4"},
      {{"--aa", "5"}, "qvdemo: --aa needs a number from 1 to 4"},
  };
  // The whole message must match, not just its prefix, and the result must be 1.
  for (const auto& b : aBad) {
    SCommandLine cmd;
    std::string strError;
    EXPECT_EQ(QVParseCommandLine(b.vArgs, cmd, strError), 1) << b.vArgs[0];
    EXPECT_EQ(strError, b.pcError) << b.vArgs[0];
  }
}
