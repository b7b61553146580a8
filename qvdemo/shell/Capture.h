// Rendering a demo to a video: each frame's back buffer and the music as heard
// over the same frames, encoded in the process into demo.mp4; on request also
// each frame as a PNG, the music as a WAV file and a contact sheet. The music
// clock is stepped: frame n is shown at start + n * 1000 / fps ms.
#pragma once

#include "platform/videowrite/VideoWriter.h"
#include "qvdemo/shell/ContactSheet.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qvdemo/shell/OutputSize.h"

namespace qvdemo {

class CCapture {
 public:
  CCapture() = default;
  ~CCapture();
  CCapture(const CCapture&) = delete;
  CCapture& operator=(const CCapture&) = delete;

  // What the capture writes beside demo.mp4 (set before Open): the PNG
  // frames, audio.wav, a contact sheet (a frame every 4 s) as this PNG file.
  // bVideo false leaves the video out (PNG frames or the WAV file alone).
  void SetFiles(bool bFrames, bool bWav, const std::string& strOverview = std::string(), bool bVideo = true);
  // The video frame's size and where the picture lies in it (set before
  // Open); without it the frame is the back buffer's 800 x 600.
  void SetOutput(const SOutputSize& output) { m_Output = output; }
  // Frame 0 shows the demo at this time; set before the first frame.
  void SetStartTime(int iMs) { m_iStartMs = iMs; }
  // Where the script says the demo ends ("quit"), or -1: for the progress.
  void SetScriptEnd(std::function<int()> fnEndMs) { m_fnScriptEnd = std::move(fnEndMs); }

  // Makes the folder, switches the music library to its manual clock and
  // opens the video (and the audio file); 0, or 1 (with a message on
  // standard error).
  int Open(const std::string& strDir, int nFps, int nUntilMs, bool bQuiet);

  // Before the clock of frame n is read: the music advances to n * 1000 / fps
  // ms, and what it played goes into the audio file.
  void AdvanceAudio(int nFrame);
  // After frame n was presented: its back buffer goes to the video (and to
  // frame-nnnnnn.png).
  void WriteFrame(int nFrame);
  // After frame n: whether the capture is over (end time reached, or the
  // music ended and does not loop, or, without an end time, the longest
  // capture reached).
  bool IsDone(int nFrame);
  // Whether a write has failed (a full disk, say): the capture must stop,
  // since every later write would leave a gap or a broken file.
  bool Failed() const { return m_bFailed; }

  // Without --until, a demo without music or "quit" would be captured until
  // the disk is full: such a capture ends at this capture time, 30 minutes.
  static constexpr int64_t kLongestCaptureMs = 30 * 60 * 1000;

  // The one place where a capture ends, at its end or early. Completes
  // every file it began so that each is valid (the video's encoders are
  // flushed and its trailer written; the audio file's header states what the
  // file holds; a frame that could not be written whole is removed), and
  // says what was written. pcStopped: why the capture ends early (null: it
  // reached its end). 0, or 1 when it ended early or a file could not be
  // written.
  int Finish(const char* pcStopped = nullptr);

  // Demo time of frame n.
  int64_t FrameTimeMs(int nFrame) const { return m_iStartMs + static_cast<int64_t>(nFrame) * 1000 / m_nFps; }

  // Audio frames (44.1 kHz) from time 0 to the start of frame n.
  static int64_t AudioFramesAt(int nFrame, int nFps);

  // Frames captured (handed to the writer), and frames whose PNG files are
  // complete on disk.
  int FramesWritten() const { return m_nFramesWritten; }
  int FramesOnDisk() const { return m_nFramesOnDisk; }

  // Called with each frame's pixels (R, G, B, A bytes, top row first) as it
  // is captured; for tests and tools that look at frames without decoding.
  using FrameObserver = std::function<void(int nFrame, const std::vector<uint32_t>& vPixels)>;
  void SetFrameObserver(FrameObserver fn) { m_fnObserver = std::move(fn); }

 private:
  void Writer();
  bool WriteWavHeader();
  void CloseWav();
  // Notes the first write that failed; later failures follow from it.
  void Fail(const std::string& strFile, int iError);
  void Fail(const std::string& strFile, const std::string& strReason);
  void Report(const char* pcStopped);
  // The end of the capture as far as it is known, in demo ms, or -1.
  int64_t KnownEndMs();
  void ReportProgress(int nFrame);

  std::string m_strDir;
  int m_nFps = 30;
  int m_nUntilMs = -1;
  bool m_bQuiet = false;
  std::atomic<bool> m_bFailed{false};
  std::string m_strFailure;  // "cannot write 'FILE': reason"
  int m_iWav = -1;
  int64_t m_llAudioFrames = 0;       // rendered so far
  int64_t m_llAudioBytesOnDisk = 0;  // of sample data, written whole or in part
  int m_nFramesWritten = 0;
  std::atomic<int> m_nFramesOnDisk{0};
  bool m_bMusicSeen = false;
  bool m_bVideo = true;
  bool m_bFrames = false;
  bool m_bWav = false;
  std::string m_strOverview;
  int m_iStartMs = 0;
  std::function<int()> m_fnScriptEnd;
  CVideoWriter m_Video;
  bool m_bVideoComplete = false;  // closed with everything encoded
  CContactSheet m_Sheet;
  int64_t m_llNextSheetMs = 0;
  // Progress: a bar on a terminal, else a line every few seconds.
  bool m_bTerminal = false;
  std::chrono::steady_clock::time_point m_tStart, m_tLastReport;
  std::vector<int16_t> m_vAudio;
  FrameObserver m_fnObserver;
  SOutputSize m_Output;
  int64_t m_llNextSheetReadMs = 0;  // the rendering side's copy of the sheet's next time

  // Encoding runs beside the rendering.
  // A frame, or (nNumber -1) the sound heard while frames are shown.
  struct SFrame {
    int nNumber;
    std::vector<uint32_t> vPixels;
    std::vector<int16_t> vAudio;
    // For the contact sheet, when the frame is not of the design size: the
    // picture at that size.
    std::vector<uint32_t> vSheet;
  };
  // The frame's pixels as 0xAARRGGBB: the back buffer, or at another output
  // size the picture averaged to its size between black bars.
  bool ReadFrame(std::vector<uint32_t>& vPixels);
  bool IsDesignSize() const;
  void Queue(SFrame&& frame);
  // The frame or the sound into the video, and into the contact sheet when
  // its time has come; false when the video could not take it.
  bool Encode(SFrame& frame);
  std::thread m_Writer;
  std::mutex m_Mutex;
  std::condition_variable m_Ready, m_Room;
  std::deque<SFrame> m_Queue;
  bool m_bStop = false;
};

}  // namespace qvdemo
