// Capture of the bundled demo at 800 x 600 and 30 frames a second: straight to
// the video against the PNG frames and WAV file alone (the capture as it was
// before the video), against those made into a video by ffmpeg afterwards (the
// older way to demo.mp4, when ffmpeg is installed), and against the rendering
// alone, the same frames in the same run. "realtime" above 1 is
// faster than real time; "cpu_s" is the capture's processor time, all threads.
#include "BenchProcess.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

namespace {

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The arguments with which the capture used to hand its PNG frames and WAV to
// an ffmpeg program on the path, to make demo.mp4 after the last frame.
std::vector<std::string> FfmpegArgs(const std::string& strFfmpeg, const std::string& strOut) {
  return {strFfmpeg,    "-y",
          "-loglevel",  "error",
          "-framerate", "30",
          "-i",         strOut + "/frame-%06d.png",
          "-i",         strOut + "/audio.wav",
          "-c:v",       "libx264",
          "-pix_fmt",   "yuv420p",
          "-c:a",       "aac",
          "-shortest",  strOut + "/demo.mp4"};
}

// The program's path when it is on the search path, else "".
std::string FindOnPath(const char* pcName) {
  std::string strPath;
  if (FILE* p = popen((std::string("command -v ") + pcName).c_str(), "r")) {
    char ac[4096];
    if (std::fgets(ac, sizeof(ac), p)) strPath = ac;
    pclose(p);
  }
  while (!strPath.empty() && (strPath.back() == '\n' || strPath.back() == '\r')) strPath.pop_back();
  return strPath;
}

// The demo's 46.1 s (it ends at its "quit"), or the first state.range(0) ms.
// bThenFfmpeg times the older way to a video as well: the PNG frames made into
// demo.mp4 by ffmpeg once the capture has ended.
void Capture(benchmark::State& state, std::vector<std::string> vFiles, bool bThenFfmpeg = false) {
  const std::string strFfmpeg = bThenFfmpeg ? FindOnPath("ffmpeg") : std::string();
  if (bThenFfmpeg && strFfmpeg.empty()) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  std::string dir = qvbench::DemoCopy("qvbench-capture");
  const int untilMs = static_cast<int>(state.range(0));
  const double seconds = untilMs > 0 ? untilMs / 1000.0 : 46.1;
  for (auto _ : state) {
    std::vector<std::string> vArgs = {QV_BIN_DIR "/qvdemo", "--capture", dir + "/out", "--fps", "30"};
    if (untilMs > 0) vArgs.insert(vArgs.end(), {"--until", std::to_string(untilMs)});
    vArgs.insert(vArgs.end(), vFiles.begin(), vFiles.end());
    vArgs.push_back(dir);
    const double cpu0 = ChildrenCpuSeconds();
    long long ns = qvbench::TimeChild(vArgs, false);
    if (ns >= 0 && bThenFfmpeg) {
      const long long nsFfmpeg = qvbench::TimeChild(FfmpegArgs(strFfmpeg, dir + "/out"), false);
      ns = nsFfmpeg < 0 ? -1 : ns + nsFfmpeg;
    }
    if (ns < 0) {
      state.SkipWithError("the capture failed");
      return;
    }
    state.SetIterationTime(static_cast<double>(ns) * 1e-9);
    state.counters["realtime"] = seconds / (static_cast<double>(ns) * 1e-9);
    state.counters["cpu_s"] = ChildrenCpuSeconds() - cpu0;
  }
  std::filesystem::remove_all(dir);
}

void BM_CaptureVideo(benchmark::State& state) { Capture(state, {}); }
void BM_CapturePngAndWav(benchmark::State& state) { Capture(state, {"--frames", "--wav", "--no-video"}); }
// The floor under both: the frames rendered and read back, only the sound
// written, so what the two writers add shows beside it.
void BM_CapturePngThenFfmpeg(benchmark::State& state) { Capture(state, {"--frames", "--wav", "--no-video"}, true); }
void BM_CaptureRenderOnly(benchmark::State& state) { Capture(state, {"--wav", "--no-video"}); }

}  // namespace

BENCHMARK(BM_CaptureVideo)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapturePngAndWav)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapturePngThenFfmpeg)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureRenderOnly)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
