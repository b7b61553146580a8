// Writes a video file (MP4) from frames and 16-bit stereo sound handed over
// in order, encoded in the process: H.264 and AAC where the installed
// libavcodec offers them, else the best pair it has. The file is written in
// fragments, so that whatever was written before an interruption plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CVideoWriter {
 public:
  CVideoWriter();
  ~CVideoWriter();  // completes the file when Close was not called
  CVideoWriter(const CVideoWriter&) = delete;
  CVideoWriter& operator=(const CVideoWriter&) = delete;

  // Creates the file with a video track of width x height at fps frames a
  // second and, with iAudioRate > 0, a stereo sound track at that rate.
  // false, with Error() saying why, when it cannot.
  bool Open(const std::string& strPath, int iWidth, int iHeight, int iFps, int iAudioRate);
  // The codecs chosen, as "H.264 (libx264)" for the message that says so.
  const std::string& VideoCodec() const { return m_strVideoCodec; }
  const std::string& AudioCodec() const { return m_strAudioCodec; }

  // The next frame: R, G, B, A bytes, top row first, iStride bytes a row.
  bool WriteFrame(const uint8_t* pRGBA, int iStride);
  // The next sound: interleaved 16-bit stereo frames.
  bool WriteAudio(const int16_t* pSamples, size_t nFrames);
  // Flushes the encoders and completes the file. false when a write failed
  // now or before: the file then ends with the last fragment written whole,
  // or is removed when it holds none. A file that got no frame is removed too.
  bool Close();

  int FramesWritten() const { return m_nFrames; }
  bool IsOpen() const;
  const std::string& Error() const { return m_strError; }

 private:
  // Cuts the closed file after its last whole fragment; removes it when it
  // has none.
  void KeepWholeFragments();

  struct SState;
  std::unique_ptr<SState> m_p;
  std::string m_strPath;
  std::string m_strVideoCodec;
  std::string m_strAudioCodec;
  std::string m_strError;
  int m_nFrames = 0;
};
