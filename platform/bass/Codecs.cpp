// Opening the codec libraries with dlopen and resolving the decoders' calls.
#include "platform/bass/Codecs.h"

#include "platform/dynlib/DynamicLibrary.h"

namespace qvbass {

namespace {

const SOpenmpt* LoadOpenmpt() {
  static SOpenmpt functions;
  const char* pcLibrary = "libopenmpt.so.0";
  void* pLibrary = qvdynlib::Open(pcLibrary);
  if (!pLibrary) return nullptr;
  bool complete = true;
  QV_OPENMPT_FUNCTIONS(QV_RESOLVE_INTO_TABLE)
  return complete ? &functions : nullptr;
}

const SSndfile* LoadSndfile() {
  static SSndfile functions;
  const char* pcLibrary = "libsndfile.so.1";
  void* pLibrary = qvdynlib::Open(pcLibrary);
  if (!pLibrary) return nullptr;
  bool complete = true;
  QV_SNDFILE_FUNCTIONS(QV_RESOLVE_INTO_TABLE)
  return complete ? &functions : nullptr;
}

const SKissFft* LoadKissFft() {
  static SKissFft functions;
  const char* pcLibrary = "libkissfft-float.so.131";
  void* pLibrary = qvdynlib::Open(pcLibrary);
  if (!pLibrary) return nullptr;
  bool complete = true;
  QV_KISSFFT_FUNCTIONS(QV_RESOLVE_INTO_TABLE)
  return complete ? &functions : nullptr;
}

}  // namespace

const SOpenmpt* Openmpt() {
  static const SOpenmpt* s_p = LoadOpenmpt();
  return s_p;
}

const SSndfile* Sndfile() {
  static const SSndfile* s_p = LoadSndfile();
  return s_p;
}

const SKissFft* KissFft() {
  static const SKissFft* s_p = LoadKissFft();
  return s_p;
}

}  // namespace qvbass
