// Fuzzes the 3dd chunk reader with scene files through the dump's handler,
// which keeps and lists everything the reader hands on, and then through the
// scene loader, which builds, links and prepares the scene's objects on a
// headless device started once for all inputs, and draws them in one frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/scene/3ddLoader.h"
#include "qvengine/scene/EngineStartup.h"
#include "qvengine/scene/scene.h"
#include "tools/qv3dd/Dumper.h"

namespace {
bool g_bEngine = false;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The software rasterizer draws in the fuzzer's thread: handing each small
  // frame to rasterizer threads cost more than drawing it.
  setenv("LP_NUM_THREADS", "0", 0);
  g_bEngine = qvcore::QVInitCore(nullptr, 320, 240, false) == 0 && qvengine::QVInitEngine() == 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  std::vector<unsigned char> file(pData, pData + nSize);
  std::ostringstream out;
  qv3dd::C3ddDumper(out).Dump(file);
  if (!g_bEngine) return 0;
  {
    qvengine::CScene scene;
    qvengine::C3ddLoader loader(scene);
    if (loader.Load(file.data(), file.size()) == 0) {
      loader.Finish();
      // One frame a second in: the keys are animated from their start, and a
      // second frame drew the same objects again at the price of the first.
      scene.Render(1000);
    }
    qvcommon::QVResetLastError();
  }
  // Each input starts from fresh managers: the materials, cameras and lights
  // of earlier inputs do not pile up.
  qvengine::QVShutdownEngine();
  qvengine::QVInitEngine();
  return 0;
}
