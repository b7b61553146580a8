// Test helpers for the music library.
#include "MusicFiles.h"

#include "tools/qvsong/Song.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

namespace qvtest {

// Reads the whole file through stream iterators. A file that fails to open records a test failure
// and gives an empty vector rather than throwing.
std::vector<unsigned char> ReadMusicFile(const std::string& name) {
  std::ifstream in(OutsideFile("music/" + name), std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> OwnModule(int patterns, int speed) {
  std::string text = "speed " + std::to_string(speed) +
                     "\nsample a square cycle 32 volume 40\npattern p step 16\n  1 a : C4 E4 G4 C5\norder";
  // Lists the one pattern `patterns` times, e.g. OwnModule(2, 6) ends with "order p p".
  for (int i = 0; i < patterns; ++i) text += " p";
  qvsong::SSong song;
  std::string error;
  // The order line is the only one built without its own newline, so one is appended before
  // parsing.
  EXPECT_TRUE(qvsong::ParseSong(text + "\n", song, error)) << error;
  const std::vector<uint8_t> bytes = qvsong::BuildModule(song);
  return {bytes.begin(), bytes.end()};
}

std::vector<unsigned char> OwnWav(double seconds, int channels, int rate) {
  // The frame count is rounded to nearest: 0.1 s at 44100 Hz gives 4410 frames, and 4.5 s at 16000
  // Hz gives 72000.
  const auto frames = static_cast<size_t>(std::lround(seconds * rate));
  std::vector<int16_t> samples(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    const double v = std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate);
    for (int c = 0; c < channels; ++c)
      samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
          static_cast<int16_t>(std::lround(16383.0 * v));
  }
  return MakeWav(samples, channels, rate);
}

namespace {
// Writes `bytes` bytes little-endian, lowest first: 44100 (0xAC44) in 4 bytes is 0x44, 0xAC, 0x00,
// 0x00.
void Put(std::vector<unsigned char>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}
}  // namespace

std::vector<unsigned char> MakeWav(const std::vector<int16_t>& samples, int channels, int rate) {
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<unsigned char> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after these first 8 bytes, which is the 36 remaining header
  // bytes plus the data. 4410 stereo frames give 17640 data bytes, so 17676.
  Put(out, 36 + dataBytes, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, static_cast<uint32_t>(channels), 2);
  Put(out, static_cast<uint32_t>(rate), 4);
  // Byte rate is rate × channels × 2 bytes; for stereo at 44.1 kHz that is 176400, the figure the
  // seek tests use per second.
  Put(out, static_cast<uint32_t>(rate * channels * 2), 4);
  Put(out, static_cast<uint32_t>(channels * 2), 2);
  Put(out, 16, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put(out, dataBytes, 4);
  // Negative samples pass through uint16_t as their two's-complement bit pattern.
  for (int16_t s : samples) Put(out, static_cast<uint16_t>(s), 2);
  return out;
}

std::vector<int16_t> Sine(double hz, size_t frames) {
  std::vector<int16_t> out(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    const double v = std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / 44100.0);
    // Both channels of a frame get the same full-scale value, and the rate is fixed at 44100 Hz
    // whatever the stream is later said to be.
    out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(std::lround(32767.0 * v));
  }
  return out;
}

void ManualClockTest::SetUp() {
  // The manual clock is switched on before BASS_Init. The tests count on positions moving by
  // exactly the frames that Render asks for.
  ASSERT_TRUE(BASS_QV_SetManualClock(TRUE));
  ASSERT_TRUE(BASS_Init(-1, 44100, BASS_DEVICE_LATENCY, nullptr));
}

void ManualClockTest::TearDown() { BASS_Free(); }

std::vector<int16_t> ManualClockTest::Render(size_t frames) {
  std::vector<int16_t> out(2 * frames);
  // Each call must deliver every frame it asks for, interleaved stereo, 2 × frames samples.
  EXPECT_EQ(BASS_QV_Render(out.data(), static_cast<DWORD>(frames)), frames);
  return out;
}

double ManualClockTest::Seconds(DWORD handle) {
  return BASS_ChannelBytes2Seconds(handle, BASS_ChannelGetPosition(handle));
}

}  // namespace qvtest
