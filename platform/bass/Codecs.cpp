// Opening the codec libraries with dlopen and resolving the decoders' calls.
#include "platform/bass/Codecs.h"

#include "platform/dynlib/DynamicLibrary.h"

namespace qvbass {

const SOpenmpt* Openmpt() {
  // The function-local static is set up once even when several threads call at the same time, so
  // each library is tried at most once per process. Every later call returns that result, null
  // included.
  static const SOpenmpt* s_p = qvdynlib::LoadTable<SOpenmpt>(
      "libopenmpt.so.0",
      [](qvdynlib::CResolver& resolve, SOpenmpt& functions) { QV_OPENMPT_FUNCTIONS(QV_RESOLVE_INTO_TABLE) });
  return s_p;
}

const SSndfile* Sndfile() {
  // The same pattern as above, for libsndfile.
  static const SSndfile* s_p = qvdynlib::LoadTable<SSndfile>(
      "libsndfile.so.1",
      [](qvdynlib::CResolver& resolve, SSndfile& functions) { QV_SNDFILE_FUNCTIONS(QV_RESOLVE_INTO_TABLE) });
  return s_p;
}

const SKissFft* KissFft() {
  static const SKissFft* s_p = qvdynlib::LoadTable<SKissFft>(
      "libkissfft-float.so.131",
      [](qvdynlib::CResolver& resolve, SKissFft& functions) { QV_KISSFFT_FUNCTIONS(QV_RESOLVE_INTO_TABLE) });
  return s_p;
}

}  // namespace qvbass
