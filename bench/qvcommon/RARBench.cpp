// The archive reader's version-2.0 method (normal mode) against gzip -d on the
// same unpacked data: the normal-mode entries of the real archives, decoded
// many times over, and the same bytes gzipped as many members decompressed by
// one gzip -d. Both are timed in processor time (this thread's, and the gzip
// child's), so that other load on the machine counts less.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qvcommon/RARArchive.h"

namespace {

const int kRounds = 40;

struct SEntryData {
  std::string strArchive;  // the archive's bytes
  std::string strName;
  std::string strUnpacked;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Extracts every entry of an archive held in memory; the bytes it produced.
size_t DecodeAll(const std::string& archive, std::vector<std::string>* pOut) {
  std::FILE* f = fmemopen(const_cast<char*>(archive.data()), archive.size(), "rb");
  qvcommon::CRARArchive reader;
  size_t total = 0;
  if (f && reader.Open(f)) {
    qvcommon::SRAREntry e;
    while (reader.NextEntry(e)) {
      if (e.IsDirectory() || e.nMethod == 0x30) continue;
      std::unique_ptr<uint8_t[]> out(new uint8_t[e.nUnpackedSize]);
      if (!reader.Extract(e, out.get(), "")) return 0;
      total += e.nUnpackedSize;
      if (pOut) pOut->emplace_back(reinterpret_cast<char*>(out.get()), e.nUnpackedSize);
    }
  }
  if (f) std::fclose(f);
  return total;
}

const std::vector<std::string>& Archives() {
  static std::vector<std::string> s_v;
  if (s_v.empty())
    for (const char* name : {"sharpcompress-Rar2.rar", "BoatModernEnglish-regular-unpack20.rar"})
      s_v.push_back(ReadFile(std::string(QV_TESTDATA_DIR) + "/rar/" + name));
  return s_v;
}

double ThreadCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double ChildrenCpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void BM_Rar20NormalDecode(benchmark::State& state) {
  if (Archives()[0].empty()) {
    state.SkipWithError("no outside test files");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    double t0 = ThreadCpuSeconds();
    for (int r = 0; r < kRounds; ++r)
      for (const std::string& a : Archives()) bytes += DecodeAll(a, nullptr);
    state.SetIterationTime(ThreadCpuSeconds() - t0);
  }
  state.SetBytesProcessed(int64_t(bytes));
}

// The same unpacked bytes, each file gzipped (default level) kRounds times
// into one file of concatenated members, which one gzip -d decompresses.
std::string GzipFixture() {
  std::string dir = (std::filesystem::temp_directory_path() / ("qvbench-gzip-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  std::vector<std::string> files;
  for (const std::string& a : Archives()) DecodeAll(a, &files);
  std::string all = dir + "/all.gz";
  std::remove(all.c_str());
  for (size_t i = 0; i < files.size(); ++i) {
    std::string raw = dir + "/" + std::to_string(i);
    std::ofstream(raw, std::ios::binary) << files[i];
    std::string cmd = "gzip -c " + raw + " > " + raw + ".gz";
    if (std::system(cmd.c_str()) != 0) return "";
    for (int r = 0; r < kRounds; ++r) {
      cmd = "cat " + raw + ".gz >> " + all;
      if (std::system(cmd.c_str()) != 0) return "";
    }
  }
  return all;
}

void BM_GzipDecompress(benchmark::State& state) {
  if (Archives()[0].empty() || std::system("command -v gzip >/dev/null") != 0) {
    state.SkipWithError("no outside test files or no gzip");
    return;
  }
  static const std::string s_gz = GzipFixture();
  size_t perRun = 0;
  for (const std::string& a : Archives()) perRun += DecodeAll(a, nullptr);
  std::string cmd = "gzip -dc " + s_gz + " > /dev/null";
  size_t bytes = 0;
  for (auto _ : state) {
    double t0 = ChildrenCpuSeconds();
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("gzip -d failed");
      return;
    }
    state.SetIterationTime(ChildrenCpuSeconds() - t0);
    bytes += perRun * kRounds;
  }
  state.SetBytesProcessed(int64_t(bytes));
}

}  // namespace

BENCHMARK(BM_Rar20NormalDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GzipDecompress)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
