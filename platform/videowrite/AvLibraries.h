// libavformat, libavcodec, libavutil, libswscale and libswresample loaded at
// the first capture to video, so that a player that only plays (and the
// player's start) does not pay for loading them and the hundred libraries of
// codecs they bring.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace qvav {

// The calls the video writer makes, named as the libraries name them.
// clang-format off
#define QV_AVUTIL_FUNCTIONS(X) \
  X(av_strerror) \
  X(av_log_set_level) \
  X(av_dict_set) \
  X(av_dict_free) \
  X(av_channel_layout_default) \
  X(av_channel_layout_copy) \
  X(av_frame_alloc) \
  X(av_frame_free) \
  X(av_frame_get_buffer) \
  X(av_frame_make_writable) \
  X(av_audio_fifo_alloc) \
  X(av_audio_fifo_free) \
  X(av_audio_fifo_size) \
  X(av_audio_fifo_read) \
  X(av_audio_fifo_write) \
  X(av_samples_alloc_array_and_samples) \
  X(av_freep)
#define QV_AVCODEC_FUNCTIONS(X) \
  X(avcodec_find_encoder_by_name) \
  X(avcodec_alloc_context3) \
  X(avcodec_free_context) \
  X(avcodec_open2) \
  X(avcodec_parameters_from_context) \
  X(avcodec_send_frame) \
  X(avcodec_receive_packet) \
  X(av_packet_alloc) \
  X(av_packet_free) \
  X(av_packet_rescale_ts)
#define QV_AVFORMAT_FUNCTIONS(X) \
  X(avformat_alloc_output_context2) \
  X(avformat_free_context) \
  X(avformat_new_stream) \
  X(avformat_write_header) \
  X(av_interleaved_write_frame) \
  X(av_write_trailer) \
  X(avio_open) \
  X(avio_flush) \
  X(avio_closep)
#define QV_SWSCALE_FUNCTIONS(X) \
  X(sws_getContext) \
  X(sws_scale) \
  X(sws_freeContext)
#define QV_SWRESAMPLE_FUNCTIONS(X) \
  X(swr_alloc_set_opts2) \
  X(swr_init) \
  X(swr_convert) \
  X(swr_free)
#define QV_AV_FUNCTIONS(X) \
  QV_AVUTIL_FUNCTIONS(X) \
  QV_AVCODEC_FUNCTIONS(X) \
  QV_AVFORMAT_FUNCTIONS(X) \
  QV_SWSCALE_FUNCTIONS(X) \
  QV_SWRESAMPLE_FUNCTIONS(X)
// clang-format on

struct SAv {
#define QV_AV_MEMBER(name) decltype(&::name) name;
  QV_AV_FUNCTIONS(QV_AV_MEMBER)
#undef QV_AV_MEMBER
};

// Every function of the five libraries, loaded at the first call (the
// versions whose headers the program was built with), or null, said once on
// standard error, when a library or one of its functions is missing. Safe
// from any thread.
const SAv* Av();

// The library file names Av() opens, for the message that says what is missing
// and for the tests that check when they are loaded.
extern const char* const kLibraries[5];

}  // namespace qvav
