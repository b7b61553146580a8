// libopenmpt, libsndfile and KISS FFT loaded when the first module, sound file
// or spectrum needs them, so that a process that links the music stand-in and
// plays nothing (q3c, most tests) does not pay for loading them and the
// dozen codec libraries they bring.
#pragma once

#include <kiss_fftr.h>
#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>

namespace qvbass {

// The calls the decoders make, named as the libraries name them.
// clang-format off
#define QV_OPENMPT_FUNCTIONS(X) \
  X(openmpt_module_create_from_memory2) \
  X(openmpt_module_destroy) \
  X(openmpt_module_set_repeat_count) \
  X(openmpt_module_read_interleaved_float_stereo) \
  X(openmpt_module_set_position_seconds) \
  X(openmpt_module_get_duration_seconds) \
  X(openmpt_module_get_num_orders) \
  X(openmpt_module_set_position_order_row) \
  X(openmpt_log_func_silent) \
  X(openmpt_error_func_ignore)
#define QV_SNDFILE_FUNCTIONS(X) \
  X(sf_open_virtual) \
  X(sf_close) \
  X(sf_readf_float) \
  X(sf_seek)
#define QV_KISSFFT_FUNCTIONS(X) \
  X(kiss_fftr_alloc) \
  X(kiss_fftr)
// clang-format on

#define QV_CODEC_MEMBER(name) decltype(&::name) name;
struct SOpenmpt {
  QV_OPENMPT_FUNCTIONS(QV_CODEC_MEMBER)
};
struct SSndfile {
  QV_SNDFILE_FUNCTIONS(QV_CODEC_MEMBER)
};
struct SKissFft {
  QV_KISSFFT_FUNCTIONS(QV_CODEC_MEMBER)
};
#undef QV_CODEC_MEMBER

// Each library, loaded at the first call, or null (the reason on standard
// error, said once) when it or one of its functions is missing: the decoder
// then fails as with a file it cannot read. Safe from any thread.
const SOpenmpt* Openmpt();
const SSndfile* Sndfile();
const SKissFft* KissFft();

}  // namespace qvbass
