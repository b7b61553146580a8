// A program that only starts and ends; built with and without the common
// library to weigh what loading the library costs.
#ifdef QV_PROBE_QVCOMMON
#include "qvcommon/QVCommon.h"
#endif

int main() {
#ifdef QV_PROBE_QVCOMMON
  return (int)qvcommon::QVGetLastError();
#else
  return 0;
#endif
}
