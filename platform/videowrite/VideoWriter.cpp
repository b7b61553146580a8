// Video files through libavformat and libavcodec: RGBA frames converted to the
// encoder's pixel format by libswscale, 16-bit sound to its sample format by
// libswresample, and the packets interleaved into a fragmented MP4.
#include "platform/videowrite/VideoWriter.h"

#include "platform/videowrite/AvLibraries.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The libraries' functions; only called once Open has loaded them.
const qvav::SAv& Lib() { return *qvav::Av(); }

// Encoders by preference: the usual pair of an MP4 first, then what plays
// nearly everywhere too.
const char* const kVideoEncoders[] = {"libx264", "h264", "libopenh264", "h264_vaapi", "mpeg4"};
const char* const kAudioEncoders[] = {"aac", "libfdk_aac", "libmp3lame", "mp2"};
const char* const kVideoNames[] = {"H.264", "H.264", "H.264", "H.264", "MPEG-4 Part 2"};
const char* const kAudioNames[] = {"AAC", "AAC", "MP3", "MP2"};

std::string AvError(int iError) {
  char acText[AV_ERROR_MAX_STRING_SIZE] = {};
  Lib().av_strerror(iError, acText, sizeof(acText));
  return acText;
}

// The length of the file's part that holds whole boxes and ends with a whole
// fragment: the header boxes, then every fragment (a moof with the mdat after
// it) written whole. 0 when not even the header boxes are whole.
int64_t LastWholeFragmentEnd(int iFile) {
  int64_t llEnd = 0, llKept = 0, llHeader = 0;
  bool bInFragment = false;
  const off_t llFileEnd = lseek(iFile, 0, SEEK_END);
  for (;;) {
    unsigned char acBox[16];
    if (pread(iFile, acBox, 8, llEnd) != 8) break;
    uint64_t ullSize = 0;
    for (int i = 0; i < 4; ++i) ullSize = ullSize << 8 | acBox[i];
    if (ullSize == 1) {  // a 64-bit size follows the type
      if (pread(iFile, acBox + 8, 8, llEnd + 8) != 8) break;
      ullSize = 0;
      for (int i = 8; i < 16; ++i) ullSize = ullSize << 8 | acBox[i];
    }
    if (ullSize < 8 || ullSize > static_cast<uint64_t>(llFileEnd - llEnd)) break;
    const std::string strType(reinterpret_cast<const char*>(acBox + 4), 4);
    llEnd += static_cast<int64_t>(ullSize);
    if (strType == "moov") llHeader = llKept = llEnd;
    if (strType == "moof") bInFragment = true;
    if (strType == "mdat" && bInFragment) {
      bInFragment = false;
      llKept = llEnd;
    }
  }
  return llKept > llHeader ? llKept : 0;
}

}  // namespace

struct CVideoWriter::SState {
  AVFormatContext* pFormat = nullptr;
  bool bHeaderWritten = false;
  bool bFailed = false;
  AVCodecContext* pVideo = nullptr;
  AVStream* pVideoStream = nullptr;
  AVFrame* pPicture = nullptr;
  SwsContext* pScale = nullptr;
  AVCodecContext* pAudio = nullptr;
  AVStream* pAudioStream = nullptr;
  AVFrame* pSound = nullptr;
  SwrContext* pResample = nullptr;
  AVAudioFifo* pFifo = nullptr;
  AVPacket* pPacket = nullptr;
  int64_t llSamples = 0;  // sound samples handed to the encoder
  int nFrameSize = 1024;

  ~SState() {
    Lib().avcodec_free_context(&pVideo);
    Lib().avcodec_free_context(&pAudio);
    Lib().av_frame_free(&pPicture);
    Lib().av_frame_free(&pSound);
    Lib().sws_freeContext(pScale);
    Lib().swr_free(&pResample);
    if (pFifo) Lib().av_audio_fifo_free(pFifo);
    Lib().av_packet_free(&pPacket);
    if (pFormat) {
      if (pFormat->pb) Lib().avio_closep(&pFormat->pb);
      Lib().avformat_free_context(pFormat);
    }
  }
};

CVideoWriter::CVideoWriter() = default;

CVideoWriter::~CVideoWriter() {
  if (IsOpen()) Close();
}

bool CVideoWriter::IsOpen() const { return m_p != nullptr; }

namespace {

// The first encoder of the list that the library has and that opens with the
// settings `setup` gives it.
template <typename Setup>
AVCodecContext* OpenEncoder(const char* const* apcNames, size_t nNames, Setup setup, size_t& nChosen) {
  for (size_t i = 0; i < nNames; ++i) {
    const AVCodec* pCodec = Lib().avcodec_find_encoder_by_name(apcNames[i]);
    if (!pCodec) continue;
    AVCodecContext* pContext = Lib().avcodec_alloc_context3(pCodec);
    if (!pContext) continue;
    AVDictionary* pOptions = nullptr;
    setup(pContext, pCodec, &pOptions);
    const int iResult = Lib().avcodec_open2(pContext, pCodec, &pOptions);
    Lib().av_dict_free(&pOptions);
    if (iResult >= 0) {
      nChosen = i;
      return pContext;
    }
    Lib().avcodec_free_context(&pContext);
  }
  return nullptr;
}

AVPixelFormat PickPixelFormat(const AVCodec* pCodec) {
  if (!pCodec->pix_fmts) return AV_PIX_FMT_YUV420P;
  for (const AVPixelFormat* p = pCodec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
    if (*p == AV_PIX_FMT_YUV420P) return *p;
  return pCodec->pix_fmts[0];
}

AVSampleFormat PickSampleFormat(const AVCodec* pCodec) {
  if (!pCodec->sample_fmts) return AV_SAMPLE_FMT_FLTP;
  for (const AVSampleFormat* p = pCodec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
    if (*p == AV_SAMPLE_FMT_FLTP) return *p;
  return pCodec->sample_fmts[0];
}

}  // namespace

bool CVideoWriter::Open(const std::string& strPath, int iWidth, int iHeight, int iFps, int iAudioRate) {
  if (!qvav::Av()) {
    m_strError = std::string("the video libraries cannot be loaded (") + qvav::kLibraries[1] + " and others)";
    return false;
  }
  // The encoders' own chatter (settings, statistics) stays off standard error.
  Lib().av_log_set_level(AV_LOG_ERROR);
  m_p = std::make_unique<SState>();
  m_nFrames = 0;
  SState& s = *m_p;
  auto Fail = [&](const std::string& strWhy) {
    m_strError = strWhy;
    m_p.reset();
    return false;
  };
  int iResult = Lib().avformat_alloc_output_context2(&s.pFormat, nullptr, "mp4", strPath.c_str());
  if (iResult < 0 || !s.pFormat) return Fail("no MP4 writer: " + AvError(iResult));
  const bool bGlobalHeader = (s.pFormat->oformat->flags & AVFMT_GLOBALHEADER) != 0;

  size_t nVideo = 0;
  s.pVideo = OpenEncoder(
      kVideoEncoders, std::size(kVideoEncoders),
      [&](AVCodecContext* c, const AVCodec* pCodec, AVDictionary** ppOptions) {
        c->width = iWidth;
        c->height = iHeight;
        c->time_base = AVRational{1, iFps};
        c->framerate = AVRational{iFps, 1};
        c->pix_fmt = PickPixelFormat(pCodec);
        // A key frame every two seconds: each begins a fragment of the file.
        c->gop_size = 2 * iFps;
        c->bit_rate = 8000000;
        if (bGlobalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // As many encoder threads as the machine has cores: the encoder then
        // keeps pace with the rendering instead of holding up the writer.
        c->thread_count = 0;
        Lib().av_dict_set(ppOptions, "preset", "veryfast", 0);
        Lib().av_dict_set(ppOptions, "crf", "20", 0);
      },
      nVideo);
  if (!s.pVideo) return Fail("the installed libavcodec has no video encoder for MP4");
  m_strVideoCodec = std::string(kVideoNames[nVideo]) + " (" + s.pVideo->codec->name + ")";

  if (iAudioRate > 0) {
    size_t nAudio = 0;
    s.pAudio = OpenEncoder(
        kAudioEncoders, std::size(kAudioEncoders),
        [&](AVCodecContext* c, const AVCodec* pCodec, AVDictionary**) {
          c->sample_rate = iAudioRate;
          c->sample_fmt = PickSampleFormat(pCodec);
          Lib().av_channel_layout_default(&c->ch_layout, 2);
          c->bit_rate = 192000;
          c->time_base = AVRational{1, iAudioRate};
          if (bGlobalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        },
        nAudio);
    if (!s.pAudio) return Fail("the installed libavcodec has no audio encoder for MP4");
    m_strAudioCodec = std::string(kAudioNames[nAudio]) + " (" + s.pAudio->codec->name + ")";
  }

  s.pVideoStream = Lib().avformat_new_stream(s.pFormat, nullptr);
  if (!s.pVideoStream || Lib().avcodec_parameters_from_context(s.pVideoStream->codecpar, s.pVideo) < 0)
    return Fail("cannot describe the video track");
  s.pVideoStream->time_base = s.pVideo->time_base;
  s.pVideoStream->avg_frame_rate = s.pVideo->framerate;
  if (s.pAudio) {
    s.pAudioStream = Lib().avformat_new_stream(s.pFormat, nullptr);
    if (!s.pAudioStream || Lib().avcodec_parameters_from_context(s.pAudioStream->codecpar, s.pAudio) < 0)
      return Fail("cannot describe the sound track");
    s.pAudioStream->time_base = s.pAudio->time_base;
  }

  s.pPicture = Lib().av_frame_alloc();
  s.pPacket = Lib().av_packet_alloc();
  if (!s.pPicture || !s.pPacket) return Fail("out of memory");
  s.pPicture->format = s.pVideo->pix_fmt;
  s.pPicture->width = iWidth;
  s.pPicture->height = iHeight;
  if (Lib().av_frame_get_buffer(s.pPicture, 0) < 0) return Fail("out of memory");
  s.pScale = Lib().sws_getContext(iWidth, iHeight, AV_PIX_FMT_RGBA, iWidth, iHeight, s.pVideo->pix_fmt, SWS_BILINEAR,
                                  nullptr, nullptr, nullptr);
  if (!s.pScale) return Fail("no conversion to the encoder's pixel format");

  if (s.pAudio) {
    AVChannelLayout stereo;
    Lib().av_channel_layout_default(&stereo, 2);
    if (Lib().swr_alloc_set_opts2(&s.pResample, &s.pAudio->ch_layout, s.pAudio->sample_fmt, iAudioRate, &stereo,
                                  AV_SAMPLE_FMT_S16, iAudioRate, 0, nullptr) < 0 ||
        Lib().swr_init(s.pResample) < 0)
      return Fail("no conversion to the encoder's sample format");
    if (s.pAudio->frame_size > 0) s.nFrameSize = s.pAudio->frame_size;
    s.pFifo = Lib().av_audio_fifo_alloc(s.pAudio->sample_fmt, 2, s.nFrameSize * 4);
    s.pSound = Lib().av_frame_alloc();
    if (!s.pFifo || !s.pSound) return Fail("out of memory");
    s.pSound->format = s.pAudio->sample_fmt;
    Lib().av_channel_layout_copy(&s.pSound->ch_layout, &s.pAudio->ch_layout);
    s.pSound->sample_rate = iAudioRate;
    s.pSound->nb_samples = s.nFrameSize;
    if (Lib().av_frame_get_buffer(s.pSound, 0) < 0) return Fail("out of memory");
  }

  m_strPath = strPath;
  iResult = Lib().avio_open(&s.pFormat->pb, strPath.c_str(), AVIO_FLAG_WRITE);
  if (iResult < 0) return Fail("cannot write '" + strPath + "': " + AvError(iResult));
  AVDictionary* pMux = nullptr;
  // Fragments, each complete on disk as it is written: a capture cut short
  // (a signal, a full disk) still leaves a file that plays up to there.
  Lib().av_dict_set(&pMux, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  // Each fragment goes to the disk when it is complete, not when a buffer fills.
  s.pFormat->flush_packets = 1;
  iResult = Lib().avformat_write_header(s.pFormat, &pMux);
  Lib().av_dict_free(&pMux);
  if (iResult < 0) return Fail("cannot write '" + strPath + "': " + AvError(iResult));
  s.bHeaderWritten = true;
  return true;
}

namespace {

// Sends a frame (null: the end) and writes every packet that comes out.
bool Encode(AVFormatContext* pFormat, AVCodecContext* pCodec, AVStream* pStream, AVFrame* pFrame, AVPacket* pPacket,
            std::string& strError) {
  int iResult = Lib().avcodec_send_frame(pCodec, pFrame);
  if (iResult < 0) {
    strError = "encoding failed: " + AvError(iResult);
    return false;
  }
  for (;;) {
    iResult = Lib().avcodec_receive_packet(pCodec, pPacket);
    if (iResult == AVERROR(EAGAIN) || iResult == AVERROR_EOF) return true;
    if (iResult < 0) {
      strError = "encoding failed: " + AvError(iResult);
      return false;
    }
    Lib().av_packet_rescale_ts(pPacket, pCodec->time_base, pStream->time_base);
    pPacket->stream_index = pStream->index;
    iResult = Lib().av_interleaved_write_frame(pFormat, pPacket);
    if (iResult < 0) {
      strError = "writing the video failed: " + AvError(iResult);
      return false;
    }
  }
}

}  // namespace

bool CVideoWriter::WriteFrame(const uint8_t* pRGBA, int iStride) {
  if (!m_p || m_p->bFailed) return false;
  SState& s = *m_p;
  if (Lib().av_frame_make_writable(s.pPicture) < 0) {
    s.bFailed = true;
    m_strError = "out of memory";
    return false;
  }
  const uint8_t* apSource[1] = {pRGBA};
  const int aiStride[1] = {iStride};
  Lib().sws_scale(s.pScale, apSource, aiStride, 0, s.pVideo->height, s.pPicture->data, s.pPicture->linesize);
  s.pPicture->pts = m_nFrames;
  if (!Encode(s.pFormat, s.pVideo, s.pVideoStream, s.pPicture, s.pPacket, m_strError)) {
    s.bFailed = true;
    return false;
  }
  ++m_nFrames;
  return true;
}

namespace {

// Encodes whole encoder frames from the queue; with bAll also the rest.
bool DrainSound(AVFormatContext* pFormat, AVCodecContext* pCodec, AVStream* pStream, AVFrame* pFrame,
                AVAudioFifo* pFifo, AVPacket* pPacket, int nFrameSize, int64_t& llSamples, bool bAll,
                std::string& strError) {
  while (Lib().av_audio_fifo_size(pFifo) >= nFrameSize || (bAll && Lib().av_audio_fifo_size(pFifo) > 0)) {
    const int n = std::min(Lib().av_audio_fifo_size(pFifo), nFrameSize);
    if (Lib().av_frame_make_writable(pFrame) < 0) return false;
    pFrame->nb_samples = n;
    if (Lib().av_audio_fifo_read(pFifo, reinterpret_cast<void**>(pFrame->data), n) < n) return false;
    pFrame->pts = llSamples;
    llSamples += n;
    if (!Encode(pFormat, pCodec, pStream, pFrame, pPacket, strError)) return false;
  }
  return true;
}

}  // namespace

bool CVideoWriter::WriteAudio(const int16_t* pSamples, size_t nFrames) {
  if (!m_p || m_p->bFailed) return false;
  SState& s = *m_p;
  if (!s.pAudio || nFrames == 0) return true;
  uint8_t** ppConverted = nullptr;
  int iLineSize = 0;
  const int n = static_cast<int>(nFrames);
  if (Lib().av_samples_alloc_array_and_samples(&ppConverted, &iLineSize, 2, n, s.pAudio->sample_fmt, 0) < 0) {
    s.bFailed = true;
    m_strError = "out of memory";
    return false;
  }
  const uint8_t* apIn[1] = {reinterpret_cast<const uint8_t*>(pSamples)};
  const int nOut = Lib().swr_convert(s.pResample, ppConverted, n, apIn, n);
  bool bOk = nOut >= 0 && Lib().av_audio_fifo_write(s.pFifo, reinterpret_cast<void**>(ppConverted), nOut) == nOut;
  Lib().av_freep(&ppConverted[0]);
  Lib().av_freep(&ppConverted);
  if (bOk)
    bOk = DrainSound(s.pFormat, s.pAudio, s.pAudioStream, s.pSound, s.pFifo, s.pPacket, s.nFrameSize, s.llSamples,
                     false, m_strError);
  if (!bOk) {
    s.bFailed = true;
    if (m_strError.empty()) m_strError = "encoding the sound failed";
  }
  return bOk;
}

bool CVideoWriter::Close() {
  if (!m_p) return false;
  SState& s = *m_p;
  bool bOk = !s.bFailed;
  // What the encoders still hold goes out, unless writing has failed: then
  // the file ends with the last fragment that was written whole.
  if (bOk && s.pAudio)
    bOk = DrainSound(s.pFormat, s.pAudio, s.pAudioStream, s.pSound, s.pFifo, s.pPacket, s.nFrameSize, s.llSamples, true,
                     m_strError) &&
          Encode(s.pFormat, s.pAudio, s.pAudioStream, nullptr, s.pPacket, m_strError);
  if (bOk) bOk = Encode(s.pFormat, s.pVideo, s.pVideoStream, nullptr, s.pPacket, m_strError);
  if (s.bHeaderWritten) {
    const int iResult = Lib().av_write_trailer(s.pFormat);
    if (iResult < 0 && bOk) {
      m_strError = "completing the video failed: " + AvError(iResult);
      bOk = false;
    }
  }
  if (s.pFormat->pb) {
    Lib().avio_flush(s.pFormat->pb);
    if (s.pFormat->pb->error < 0 && bOk) {
      m_strError = "writing the video failed: " + AvError(s.pFormat->pb->error);
      bOk = false;
    }
    if (Lib().avio_closep(&s.pFormat->pb) < 0 && bOk) {
      m_strError = "writing the video failed";
      bOk = false;
    }
  }
  m_p.reset();
  if (!bOk || m_nFrames == 0) KeepWholeFragments();
  return bOk;
}

void CVideoWriter::KeepWholeFragments() {
  // A write that failed may have left a fragment cut in the middle, which
  // players stop at or refuse; a file without a frame plays nothing at all.
  const int iFile = open(m_strPath.c_str(), O_RDWR | O_CLOEXEC);
  if (iFile < 0) return;
  const int64_t llEnd = m_nFrames == 0 ? 0 : LastWholeFragmentEnd(iFile);
  if (llEnd > 0 && ftruncate(iFile, llEnd) != 0 && m_strError.empty())
    m_strError = "writing the video failed: cannot cut it at its last whole fragment";
  close(iFile);
  if (llEnd == 0) std::remove(m_strPath.c_str());
}
