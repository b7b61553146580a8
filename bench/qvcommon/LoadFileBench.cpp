// Loading every file of the bundled demo through QVLoadFile: from loose files
// in the demo's folder against from its archive alone (the folder holding only
// demo.dat, as qvpack packs it). The archive's share of a demo's start-up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qvcommon/MemBlock.h"
#include "qvcommon/QVCommon.h"
#include "tools/qvpack/Pack.h"
#include "tools/qvpack/RARWriter.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Two folders with the demo's files: loose, and packed into demo.dat.
struct SFolders {
  fs::path loose, packed;
  std::vector<std::string> names;
  SFolders() {
    fs::path root = fs::temp_directory_path() / ("qvbench-load-" + std::to_string(getpid()));
    loose = root / "loose";
    packed = root / "packed";
    fs::create_directories(loose);
    fs::create_directories(packed);
    names = qvpack::DemoFiles(QV_SOURCE_DIR "/examples/demo", (packed / "demo.dat").string());
    qvpack::CRARWriter writer;
    for (const std::string& name : names) {
      std::string data = ReadFile(fs::path(QV_SOURCE_DIR "/examples/demo") / name);
      std::ofstream(loose / name, std::ios::binary) << data;
      writer.Add(qvpack::ArchiveName(name), data, 0);
    }
    writer.Write((packed / "demo.dat").string());
  }
};

const SFolders& Folders() {
  static const SFolders s_folders;
  return s_folders;
}

void LoadAll(benchmark::State& state, const fs::path& dir) {
  fs::path old = fs::current_path();
  fs::current_path(dir);
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& name : Folders().names) {
      qvcommon::CMemBlock* block = qvcommon::QVLoadFile(name.c_str(), true);
      if (!block) {
        state.SkipWithError(("cannot load " + name).c_str());
        break;
      }
      bytes += size_t(block->GetSize());
      block->Close();
    }
  }
  state.SetBytesProcessed(int64_t(bytes));
  qvcommon::QVCloseDemoLog();
  fs::current_path(old);
}

void BM_LoadDemoFilesLoose(benchmark::State& state) { LoadAll(state, Folders().loose); }
void BM_LoadDemoFilesFromArchive(benchmark::State& state) { LoadAll(state, Folders().packed); }

}  // namespace

BENCHMARK(BM_LoadDemoFilesLoose)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadDemoFilesFromArchive)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
