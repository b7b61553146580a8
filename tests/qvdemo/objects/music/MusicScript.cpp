// Test helpers for the music objects.
#include "MusicScript.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/bass/bass.h"
#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/music/DemoClock.h"
#include "qvdemo/script/Compiler.h"
#include "qvfw/effects/common/DemoTime.h"

namespace fs = std::filesystem;

namespace qvtest {

// Each test gets a unique temporary folder made by mkdtemp, which fills in the XXXXXX of the
// writable pattern in place. The test then changes into that folder, so script file names resolve
// against the files the test writes. The manual clock lets the music move only when the test
// renders it. Demo time, music channel and last error are reset because tests read these globals
// directly.
void MusicScriptTest::SetUp() {
  m_oldDir = fs::current_path();
  std::string pattern = (fs::temp_directory_path() / "qvmusic-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  m_dir = pattern;
  fs::current_path(m_dir);
  ASSERT_TRUE(BASS_QV_SetManualClock(TRUE));
  ASSERT_TRUE(BASS_Init(-1, 44100, BASS_DEVICE_LATENCY, nullptr));
  g_iDemoTime = 0;
  g_hMusicChannel = 0;
  qvcommon::QVResetLastError();
}

// The VM and event manager are released before the param blocks and the library are freed. The old
// working folder comes back before the test folder is removed.
void MusicScriptTest::TearDown() {
  m_pVM.reset();
  m_pEvents.reset();
  FreeParamBlocks();
  BASS_Free();
  qvcommon::QVCloseDemoLog();
  qvcommon::QVCloseErrorLog();
  fs::current_path(m_oldDir);
  fs::remove_all(m_dir);
}

void MusicScriptTest::Write(const std::string& name, const std::vector<unsigned char>& bytes) {
  Write(name, std::string(bytes.begin(), bytes.end()));
}

void MusicScriptTest::Write(const std::string& name, const std::string& bytes) {
  // Writes to a binary stream at the full path, so bytes such as 0 and 0x1A in module or WAV data
  // are kept as they are.
  std::ofstream(m_dir / name, std::ios::binary) << bytes;
}

// Each call builds a new VM over a new event manager and returns the first failing code, or QV_OK
// if nothing failed. Its text is stored in m_sErrorText, and the last error is cleared so the next
// run starts clean.
int MusicScriptTest::Run(const std::string& body) {
  const std::string source = "demo test\n" + body;
  CCompiler compiler([](const void*, int, int iCode) { return qvcommon::QVFailed(iCode) ? 1 : 0; });
  compiler.SetSource(source.data(), static_cast<int>(source.size()));
  EXPECT_EQ(compiler.Compile(), 0) << source;
  // The old VM holds the old event manager's pointer, so it is released before that manager is
  // replaced.
  m_pVM.reset();
  m_pEvents = std::make_unique<qvcommon::CEventManager>();
  // The first failure stops the run, as in the player; the test reads it.
  int code = qvcommon::QV_OK;
  m_sErrorText.clear();
  m_pVM = std::make_unique<CVM>(m_pEvents.get(), [&](const void*, int, int iCode) {
    if (!qvcommon::QVFailed(iCode)) return 0;
    code = iCode;
    const char* info = qvcommon::QVGetAdditionalErrorInformation();
    m_sErrorText = info ? info : "";
    qvcommon::QVResetLastError();
    return 1;
  });
  m_pVM->Load(compiler.GetProgram(), compiler.GetProgramSize());
  m_pVM->Run();
  // Finalize runs after the script has scheduled all its events and before any Frame updates them.
  m_pEvents->Finalize();
  return code;
}

void MusicScriptTest::Frame(int ms) {
  // The time in ms becomes frames at 44.1 per ms, so 1000 ms renders 44100 frames. The multiply is
  // done in long long so that large jumps in ms do not overflow int.
  BASS_QV_Render(nullptr, static_cast<DWORD>(static_cast<long long>(ms) * 441 / 10));
  g_iDemoTime = QVDemoTimeFromMusic(g_hMusicChannel);
  m_pEvents->Update(g_iDemoTime);
  m_pEvents->CallFunctions();
}

}  // namespace qvtest
