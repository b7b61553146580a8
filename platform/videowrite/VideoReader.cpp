// Reading video files through libavformat and libavcodec.
#include "platform/videowrite/VideoReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdint>

namespace {

// Decodes the first picture of the stream from its first packets.
bool DecodeFirst(AVFormatContext* pFormat, int iStream, std::vector<uint32_t>& vPixels) {
  // Sets up the decoder from the stream's own parameters. Any failing step frees the context and
  // gives false.
  const AVCodecParameters* pPar = pFormat->streams[iStream]->codecpar;
  const AVCodec* pCodec = avcodec_find_decoder(pPar->codec_id);
  AVCodecContext* pContext = pCodec ? avcodec_alloc_context3(pCodec) : nullptr;
  if (!pContext || avcodec_parameters_to_context(pContext, pPar) < 0 || avcodec_open2(pContext, pCodec, nullptr) < 0) {
    avcodec_free_context(&pContext);
    return false;
  }
  AVPacket* pPacket = av_packet_alloc();
  AVFrame* pFrame = av_frame_alloc();
  bool bGot = false;
  // QVReadVideo has already read every packet, so the position is at the end and must go back to
  // the start.
  av_seek_frame(pFormat, iStream, 0, AVSEEK_FLAG_BACKWARD);
  // Packets of other streams are dropped. The loop stops at the first decoded picture or at the
  // end of the file.
  while (!bGot && av_read_frame(pFormat, pPacket) >= 0) {
    if (pPacket->stream_index == iStream && avcodec_send_packet(pContext, pPacket) >= 0)
      bGot = avcodec_receive_frame(pContext, pFrame) >= 0;
    av_packet_unref(pPacket);
  }
  // A decoder that holds pictures back gives them only after the null packet that flushes it.
  if (!bGot && avcodec_send_packet(pContext, nullptr) >= 0) bGot = avcodec_receive_frame(pContext, pFrame) >= 0;
  if (bGot) {
    const int w = pFrame->width, h = pFrame->height;
    vPixels.assign(static_cast<size_t>(w) * h, 0);
    // Converts at the same size into RGBA, one uint32_t per pixel, w * 4 bytes a row.
    SwsContext* pScale = sws_getContext(w, h, static_cast<AVPixelFormat>(pFrame->format), w, h, AV_PIX_FMT_RGBA,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
    uint8_t* apOut[1] = {reinterpret_cast<uint8_t*>(vPixels.data())};
    const int aiStride[1] = {w * 4};
    // Counts as success only when all h rows were converted.
    bGot = pScale && sws_scale(pScale, pFrame->data, pFrame->linesize, 0, h, apOut, aiStride) == h;
    sws_freeContext(pScale);
  }
  av_frame_free(&pFrame);
  av_packet_free(&pPacket);
  avcodec_free_context(&pContext);
  return bGot;
}

}  // namespace

bool QVReadVideo(const std::string& strPath, SVideoInfo& info, std::vector<uint32_t>* pvFirstFrame,
                 std::string& strError) {
  // Resets info so that nothing is left over from an earlier call.
  info = SVideoInfo();
  AVFormatContext* pFormat = nullptr;
  if (avformat_open_input(&pFormat, strPath.c_str(), nullptr, nullptr) < 0) {
    strError = "cannot open '" + strPath + "'";
    return false;
  }
  bool bOk = avformat_find_stream_info(pFormat, nullptr) >= 0;
  // The result is negative when there is no such stream. Audio may be missing, video may not.
  const int iVideo = av_find_best_stream(pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int iAudio = av_find_best_stream(pFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (!bOk || iVideo < 0) {
    strError = "no video track in '" + strPath + "'";
    avformat_close_input(&pFormat);
    return false;
  }
  const AVStream* pVideo = pFormat->streams[iVideo];
  info.iWidth = pVideo->codecpar->width;
  info.iHeight = pVideo->codecpar->height;
  info.strVideoCodec = avcodec_get_name(pVideo->codecpar->codec_id);
  info.bAudio = iAudio >= 0;
  if (info.bAudio) info.strAudioCodec = avcodec_get_name(pFormat->streams[iAudio]->codecpar->codec_id);
  // Counted packet by packet: a fragmented file states no totals up front.
  int64_t llVideoEnd = 0, llVideoStart = INT64_MAX, llAudioEnd = 0, llAudioStart = INT64_MAX;
  AVPacket* pPacket = av_packet_alloc();
  while (av_read_frame(pFormat, pPacket) >= 0) {
    // A packet without a presentation time is placed by its decoding time.
    const int64_t pts = pPacket->pts != AV_NOPTS_VALUE ? pPacket->pts : pPacket->dts;
    if (pPacket->stream_index == iVideo) {
      ++info.nVideoFrames;
      llVideoStart = std::min(llVideoStart, pts);
      // For example, 30 packets with pts 0 to 29, each lasting 1 in a time base of 1/30, give
      // start 0 and end 30, which is 1.0 second.
      llVideoEnd = std::max(llVideoEnd, pts + pPacket->duration);
    } else if (pPacket->stream_index == iAudio) {
      llAudioStart = std::min(llAudioStart, pts);
      llAudioEnd = std::max(llAudioEnd, pts + pPacket->duration);
    }
    av_packet_unref(pPacket);
  }
  av_packet_free(&pPacket);
  // Only when a picture was seen; otherwise llVideoStart is still INT64_MAX.
  if (info.nVideoFrames)
    info.dVideoSeconds = static_cast<double>(llVideoEnd - llVideoStart) * av_q2d(pVideo->time_base);
  // The sound is measured from the first picture: the writer may shift both
  // tracks by the delay of the video codec's reordered frames.
  if (info.bAudio && llAudioStart != INT64_MAX && info.nVideoFrames)
    info.dAudioSeconds = static_cast<double>(llAudioEnd) * av_q2d(pFormat->streams[iAudio]->time_base) -
                         static_cast<double>(llVideoStart) * av_q2d(pVideo->time_base);
  // A picture that cannot be decoded makes the call return false, but info keeps what was counted.
  if (pvFirstFrame && !DecodeFirst(pFormat, iVideo, *pvFirstFrame)) {
    strError = "cannot decode the first picture of '" + strPath + "'";
    bOk = false;
  }
  avformat_close_input(&pFormat);
  return bOk;
}
