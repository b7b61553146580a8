// The music library's speed: decoding every test file against real time, how
// far the clock lags what the silent device plays, and fetching a spectrum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/bass/bass.h"

namespace {

std::vector<unsigned char> ReadMusicFile(const std::string& name) {
  std::ifstream in(std::string(QV_TESTDATA_DIR) + "/music/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The library on the manual clock for one benchmark.
struct CManualLibrary {
  CManualLibrary() {
    BASS_QV_SetManualClock(TRUE);
    BASS_Init(-1, 44100, BASS_DEVICE_LATENCY, nullptr);
  }
  ~CManualLibrary() { BASS_Free(); }
};

DWORD Load(const std::string& name, const std::vector<unsigned char>& data) {
  const bool module = name.find(".mod") != std::string::npos || name.find(".s3m") != std::string::npos ||
                      name.find(".xm") != std::string::npos || name.find(".it") != std::string::npos;
  const auto size = static_cast<DWORD>(data.size());
  if (module) {
    const HMUSIC h = BASS_MusicLoad(TRUE, data.data(), 0, size, BASS_MUSIC_FT2MOD | BASS_SAMPLE_LOOP);
    BASS_MusicPlay(h);
    return h;
  }
  const HSTREAM h = BASS_StreamCreateFile(TRUE, data.data(), 0, size, BASS_MP3_SETPOS);
  BASS_StreamPlay(h, FALSE, 0);
  return h;
}

// Decodes (and mixes) ten seconds of a module, or a whole stream, per
// iteration. The "x_real_time" counter is seconds of music per second.
void BM_Decode(benchmark::State& state, const char* name) {
  CManualLibrary library;
  const std::vector<unsigned char> data = ReadMusicFile(name);
  std::vector<int16_t> out(2 * 4410);
  double seconds = 0.0;
  for (auto _ : state) {
    const DWORD h = Load(name, data);
    for (int step = 0; step < 100; ++step) {
      BASS_QV_Render(out.data(), 4410);
      if (BASS_ChannelIsActive(h) != BASS_ACTIVE_PLAYING) break;
    }
    seconds += BASS_ChannelBytes2Seconds(h, BASS_ChannelGetPosition(h));
    BASS_MusicFree(h);
    BASS_StreamFree(h);
  }
  state.counters["x_real_time"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

#define QV_DECODE(file) BENCHMARK_CAPTURE(BM_Decode, file, file)->Unit(benchmark::kMillisecond)
QV_DECODE("openmpt-test.mod");
QV_DECODE("ptoffset.mod");
QV_DECODE("ParamMemory.s3m");
QV_DECODE("libxmp-stereo.s3m");
QV_DECODE("openmpt-test.xm");
QV_DECODE("libxmp-stereo.xm");
QV_DECODE("LinearSlides.it");
QV_DECODE("libxmp-stereo.it");
QV_DECODE("test.ogg");
QV_DECODE("vbr_xing_header.mp3");
QV_DECODE("id3_frames.mp3");
QV_DECODE("test.wav");
QV_DECODE("BoatModernEnglish.wav");

// Plays a module on the silent device for two seconds and reads the clock
// every half millisecond. The sound starts when the clock first moves; from
// then on it runs in real time, so the clock lags it by (time since the
// start) - (clock), and must never lead it.
void BM_ClockLag(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  BASS_Init(0, 44100, BASS_DEVICE_LATENCY, nullptr);
  const std::vector<unsigned char> data = ReadMusicFile("libxmp-stereo.it");
  double lagSum = 0.0, lagMax = 0.0, leadMax = 0.0;
  long samples = 0;
  for (auto _ : state) {
    const DWORD h = Load("x.it", data);
    Clock::time_point start{};
    double startPos = -1.0;
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < until) {
      const double pos = BASS_ChannelBytes2Seconds(h, BASS_ChannelGetPosition(h));
      const auto now = Clock::now();
      if (startPos < 0.0 && pos > 0.0) {
        start = now;
        startPos = pos;
      } else if (startPos >= 0.0) {
        const double lag = (std::chrono::duration<double>(now - start).count() + startPos - pos) * 1000.0;
        lagSum += std::max(lag, 0.0);
        lagMax = std::max(lagMax, lag);
        leadMax = std::max(leadMax, -lag);
        ++samples;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    BASS_MusicFree(h);
  }
  state.counters["buffer_ms"] = BASS_QV_GetBufferFrames() * 1000.0 / 44100;
  state.counters["lag_mean_ms"] = samples ? lagSum / static_cast<double>(samples) : 0.0;
  state.counters["lag_max_ms"] = lagMax;
  state.counters["lead_max_ms"] = leadMax;
  BASS_Free();
}
BENCHMARK(BM_ClockLag)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SpectrumFetch(benchmark::State& state) {
  CManualLibrary library;
  const std::vector<unsigned char> data = ReadMusicFile("libxmp-stereo.it");
  const DWORD h = Load("x.it", data);
  BASS_QV_Render(nullptr, 44100);
  float bins[256];
  for (auto _ : state) {
    BASS_ChannelGetData(h, bins, BASS_DATA_FFT512);
    benchmark::DoNotOptimize(bins);
  }
}
BENCHMARK(BM_SpectrumFetch)->Unit(benchmark::kMicrosecond);

}  // namespace
