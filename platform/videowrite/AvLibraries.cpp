// Opening the five video libraries with dlopen and resolving the writer's calls.
#include "platform/videowrite/AvLibraries.h"

#include "platform/dynlib/DynamicLibrary.h"

// The name carries the major version of the headers the program was built with, so the library
// loaded must have that major version.
#define QV_AV_SONAME(name, major) "lib" name ".so." AV_STRINGIFY(major)

namespace qvav {

// The order matters: Load pairs each entry with the fill function at the same index.
const char* const kLibraries[5] = {
    QV_AV_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), QV_AV_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    QV_AV_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), QV_AV_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    QV_AV_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR)};

namespace {

using FFill = void (*)(qvdynlib::CResolver&, SAv&);

// Returns false when the library cannot be opened; otherwise the result of resolve.Complete()
// after fill has looked up that library's names into av.
bool Resolve(const char* pcLibrary, SAv& av, FFill fill) {
  void* pLibrary = qvdynlib::Open(pcLibrary);
  if (!pLibrary) return false;
  qvdynlib::CResolver resolve(pLibrary, pcLibrary);
  fill(resolve, av);
  return resolve.Complete();
}

// Each name is looked up in the library that defines it, in the order of
// kLibraries.
const SAv* Load() {
  // Static, so the table outlives Load and Av can hand out its address.
  static SAv s_av;
  const FFill afFill[5] = {
      [](qvdynlib::CResolver& resolve, SAv& functions) { QV_AVUTIL_FUNCTIONS(QV_RESOLVE_INTO_TABLE) },
      [](qvdynlib::CResolver& resolve, SAv& functions) { QV_AVCODEC_FUNCTIONS(QV_RESOLVE_INTO_TABLE) },
      [](qvdynlib::CResolver& resolve, SAv& functions) { QV_AVFORMAT_FUNCTIONS(QV_RESOLVE_INTO_TABLE) },
      [](qvdynlib::CResolver& resolve, SAv& functions) { QV_SWSCALE_FUNCTIONS(QV_RESOLVE_INTO_TABLE) },
      [](qvdynlib::CResolver& resolve, SAv& functions) { QV_SWRESAMPLE_FUNCTIONS(QV_RESOLVE_INTO_TABLE) }};
  // Stops at the first library that fails and returns null.
  for (int i = 0; i < 5; ++i)
    if (!Resolve(kLibraries[i], s_av, afFill[i])) return nullptr;
  return &s_av;
}

}  // namespace

const SAv* Av() {
  // Load runs only on the first call, and a null result is kept too, so a failed load is never
  // retried. The local static's initialisation is thread-safe in C++11.
  static const SAv* s_p = Load();
  return s_p;
}

}  // namespace qvav
