// q3c: the Q3 authoring tool. Compiles scripts, lists compiled programs and
// replays a script's timeline headless to check its timing, and prints the
// reference of the script object types.
#include "qvcommon/QVCommon.h"
#include "qvdemo/script/Compiler.h"
#include "tools/common/ToolFile.h"
#include "tools/q3c/Listing.h"
#include "tools/q3c/Reference.h"
#include "tools/q3c/Timeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace qvcommon;

namespace {

// q3c keeps both logs closed, except while it replays a timeline (whose log
// lines it shows): compiling in a demo's folder leaves the player's last
// Demo.log and DizizeDa.log as they were, and costs no log file. A compile
// builds the script's objects without a device, so what they would report
// there (a drawing effect that cannot make its buffers) is not the script's
// fault; the compile's own errors come through its callback. This runs
// before the constructors of the script object types, which log their
// registration.
__attribute__((constructor(101))) void SilenceLogs() {
  QVSilenceDemoLog(true);
  QVSilenceErrorLog(true);
}

const char* const kUsage =
    "usage: q3c SCRIPT.q3 [-o PROGRAM.cq3]      compile a script\n"
    "       q3c --list PROGRAM.cq3             list a compiled program\n"
    "       q3c --timeline SCRIPT.q3|PROGRAM.cq3 [--until MS] [--step MS]\n"
    "                                          run a script and replay its timeline\n"
    "       q3c --reference [TYPE]             the object types, their functions and members\n";

// The whole file, or false after "q3c: FILE: reason" on standard error.
bool ReadFile(const char* szPath, std::vector<unsigned char>* pvBytes) {
  std::string strReason;
  if (QVToolReadFile(szPath, *pvBytes, strReason)) return true;
  std::fprintf(stderr, "q3c: %s: %s\n", szPath, strReason.c_str());
  return false;
}

bool EndsWith(const std::string& s, const char* szSuffix) {
  const size_t n = std::strlen(szSuffix);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, szSuffix) == 0;
}

bool ParseMs(const char* szText, int* piValue) {
  char* pEnd = nullptr;
  const long l = std::strtol(szText, &pEnd, 10);
  if (!*szText || *pEnd || l < 0 || l > 0x7FFFFFFF) return false;
  *piValue = static_cast<int>(l);
  return true;
}

int Compile(const char* szScript, const char* szOutput) {
  std::vector<unsigned char> vSource;
  if (!ReadFile(szScript, &vSource)) return 1;
  std::string sOutput;
  if (szOutput)
    sOutput = szOutput;
  else if (!DeriveProgramName(szScript, &sOutput))
    sOutput = std::string(szScript) + ".cq3";

  int iLine = 0;
  std::string sMessage;
  CCompiler compiler([&](const void*, int iErrorLine, int iCode) {
    iLine = iErrorLine;
    const char* szInfo = QVGetAdditionalErrorInformation();
    sMessage = iCode == QV_ERR_SPECIFIC && szInfo ? szInfo : QVFormatMessage(static_cast<eQVErrorCode>(iCode));
    if (iCode != QV_ERR_SPECIFIC && szInfo) sMessage += std::string(" ") + szInfo;
    return 1;
  });
  compiler.SetSource(reinterpret_cast<const char*>(vSource.data()), static_cast<int>(vSource.size()));
  if (compiler.Compile() != 0) {
    std::fprintf(stderr, "%s:%d: error: %s\n", szScript, iLine, sMessage.c_str());
    return 1;
  }
  if (compiler.WriteScriptToDisc(sOutput.c_str()) != 0) {
    std::fprintf(stderr, "q3c: cannot write '%s'\n", sOutput.c_str());
    return 1;
  }
  return 0;
}

int List(const char* szProgram) {
  std::vector<unsigned char> vProgram;
  if (!ReadFile(szProgram, &vProgram)) return 1;
  std::string sListing;
  const int iResult = ListProgram(vProgram.data(), static_cast<int>(vProgram.size()), &sListing);
  std::fputs(sListing.c_str(), stdout);
  return iResult;
}

int Timeline(int argc, char** argv) {
  const char* szInput = nullptr;
  q3c::_sTimelineOptions options;
  for (int i = 2; i < argc; ++i) {
    const bool bHasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--until") == 0 && bHasValue && ParseMs(argv[i + 1], &options.iUntil))
      ++i;
    else if (std::strcmp(argv[i], "--step") == 0 && bHasValue && ParseMs(argv[i + 1], &options.iStep) &&
             options.iStep > 0)
      ++i;
    else if (!szInput && argv[i][0] != '-')
      szInput = argv[i];
    else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!szInput) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<unsigned char> vInput;
  if (!ReadFile(szInput, &vInput)) return 1;
  return q3c::RunTimeline(szInput, vInput, !EndsWith(szInput, ".cq3"), options, stdout);
}

int Reference(const char* szType) {
  std::string sReference;
  if (!WriteReference(szType, &sReference)) {
    std::fprintf(stderr, "q3c: unknown object type '%s'\n", szType);
    return 1;
  }
  std::fputs(sReference.c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  q3c::AttachPlayerGlobals();
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--timeline") == 0) return Timeline(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return List(argv[2]);
  if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "--reference") == 0)
    return Reference(argc == 3 ? argv[2] : nullptr);
  if (argc == 2 && argv[1][0] != '-') return Compile(argv[1], nullptr);
  if (argc == 4 && std::strcmp(argv[2], "-o") == 0) return Compile(argv[1], argv[3]);
  std::fputs(kUsage, stderr);
  return 2;
}
