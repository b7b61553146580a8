// The music library's calls over CLibrary.
#include "platform/bass/bass.h"

#include <cmath>
#include <memory>
#include <vector>

#include "platform/bass/Library.h"
#include "platform/bass/ModuleDecoder.h"
#include "platform/bass/SoundFileDecoder.h"

using qvbass::CChannel;
using qvbass::CLibrary;

namespace {

// Per thread, so BASS_ErrorGetCode reports only the outcome of the last call made on the calling
// thread.
thread_local int t_iError = BASS_OK;
// Made and dropped by BASS_Init and BASS_Free, on the player's thread.
std::unique_ptr<CLibrary> g_pLibrary;
// Asked for before BASS_Init; lasts until BASS_Free.
bool g_bManualClock = false;

// Namespace-scope constants, so OnChannel can be handed their addresses as the kind to match.
constexpr CChannel::EKind kMusic = CChannel::EKind::Music;
constexpr CChannel::EKind kStream = CChannel::EKind::Stream;
// A 16-bit stereo frame is 2 channels of 2 bytes. Byte positions divide by 4 to give frames, so
// 176400 bytes are 44100 frames, one second at BASS_QV_RATE.
constexpr QWORD kBytesPerFrame = 4;

// Records the code for BASS_ErrorGetCode and returns the FALSE that most calls fail with.
BOOL Fail(int code) {
  t_iError = code;
  return FALSE;
}

// For the calls whose failure value is not FALSE.
template <typename T>
T Fail(int code, T failure) {
  t_iError = code;
  return failure;
}

BOOL Succeed() {
  t_iError = BASS_OK;
  return TRUE;
}

// Sets BASS_ERROR_INIT when there is no library, so callers need only return their failure value.
CLibrary* Library() {
  if (!g_pLibrary) t_iError = BASS_ERROR_INIT;
  return g_pLibrary.get();
}

// Runs f on the channel; reports an unknown handle.
template <typename F>
BOOL OnChannel(DWORD handle, const CChannel::EKind* kind, F&& f) {
  CLibrary* lib = Library();
  if (!lib) return FALSE;
  BOOL result = TRUE;
  if (!lib->With(handle, kind, [&](CChannel& c, uint64_t heard) { result = f(c, heard); }))
    return Fail(BASS_ERROR_HANDLE);
  return result;
}

// Reached only after LoadArguments has found a library, so g_pLibrary is not checked here. A null
// decoder means the data was not read as that kind of file, and a zero handle means the channel
// could not be added.
DWORD AddChannel(CChannel::EKind kind, std::unique_ptr<qvbass::IDecoder> pDecoder) {
  if (!pDecoder) return Fail<DWORD>(BASS_ERROR_FILEFORM, 0);
  const DWORD handle = g_pLibrary->Add(std::make_unique<CChannel>(kind, std::move(pDecoder)));
  if (!handle) return Fail<DWORD>(BASS_ERROR_MEM, 0);
  Succeed();
  return handle;
}

// The checks the two loaders share; the data to decode, or null.
const unsigned char* LoadArguments(BOOL mem, const void* file, DWORD offset, DWORD length) {
  if (!Library()) return nullptr;
  if (!mem) return Fail<const unsigned char*>(BASS_ERROR_NOTAVAIL, nullptr);
  if (!file || length == 0) return Fail<const unsigned char*>(BASS_ERROR_ILLPARAM, nullptr);
  return static_cast<const unsigned char*>(file) + offset;
}

// Turns a failed seek into BASS_ERROR_POSITION, for the calls that seek as their whole result.
BOOL SeekTo(CChannel& c, uint64_t frame, uint64_t heard) {
  return c.SeekTo(frame, heard) ? Succeed() : Fail(BASS_ERROR_POSITION);
}

}  // namespace

// device must be -1, 0 or 1; only 0 asks for the silent output. The manual-clock choice made
// earlier through BASS_QV_SetManualClock is applied here. The library is started before it is
// stored, so a second call is refused with BASS_ERROR_ALREADY.
BOOL BASS_Init(int device, DWORD, DWORD, HWND) {
  if (g_pLibrary) return Fail(BASS_ERROR_ALREADY);
  if (device < -1 || device > 1) return Fail(BASS_ERROR_DEVICE);
  auto lib = std::make_unique<CLibrary>();
  lib->Start(device == 0, g_bManualClock);
  g_pLibrary = std::move(lib);
  return Succeed();
}

// Also turns the manual clock off, so the next BASS_Init runs in real time unless manual is asked
// for again.
BOOL BASS_Free(void) {
  if (!Library()) return FALSE;
  g_pLibrary.reset();
  g_bManualClock = false;
  return Succeed();
}

// Only unpauses the output; channels stopped by BASS_Stop stay stopped until they are played
// again.
BOOL BASS_Start(void) {
  CLibrary* lib = Library();
  if (!lib) return FALSE;
  lib->Output().Pause(false);
  return Succeed();
}

// Channels are stopped before the output pauses.
BOOL BASS_Stop(void) {
  CLibrary* lib = Library();
  if (!lib) return FALSE;
  lib->StopAll();
  lib->Output().Pause(true);
  return Succeed();
}

BOOL BASS_Update(void) { return Library() ? Succeed() : FALSE; }

int BASS_ErrorGetCode(void) { return t_iError; }

HMUSIC BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags) {
  const unsigned char* data = LoadArguments(mem, file, offset, length);
  if (!data) return 0;
  // Only modules take the loop flag; it goes to the decoder.
  return AddChannel(kMusic, qvbass::CModuleDecoder::Create(data, length, (flags & BASS_SAMPLE_LOOP) != 0));
}

BOOL BASS_MusicPlay(HMUSIC handle) {
  return OnChannel(handle, &kMusic, [](CChannel& c, uint64_t) {
    c.Play();
    return Succeed();
  });
}

BOOL BASS_MusicFree(HMUSIC handle) {
  CLibrary* lib = Library();
  if (!lib) return FALSE;
  return lib->Remove(handle, kMusic) ? Succeed() : Fail(BASS_ERROR_HANDLE);
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD) {
  const unsigned char* data = LoadArguments(mem, file, offset, length);
  if (!data) return 0;
  return AddChannel(kStream, qvbass::CSoundFileDecoder::Create(data, length));
}

// With flush, a failed seek to 0 returns BASS_ERROR_POSITION before Play, so the channel is left
// as it was.
BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD) {
  return OnChannel(handle, &kStream, [flush](CChannel& c, uint64_t heard) {
    if (flush && !c.SeekTo(0, heard)) return Fail(BASS_ERROR_POSITION);
    c.Play();
    return Succeed();
  });
}

BOOL BASS_StreamFree(HSTREAM handle) {
  CLibrary* lib = Library();
  if (!lib) return FALSE;
  return lib->Remove(handle, kStream) ? Succeed() : Fail(BASS_ERROR_HANDLE);
}

BOOL BASS_ChannelStop(DWORD handle) {
  return OnChannel(handle, nullptr, [](CChannel& c, uint64_t heard) {
    c.Stop(heard);
    return Succeed();
  });
}

// Also returns STOPPED for an unknown handle or no library, so only the error code tells these
// apart. BASS_ACTIVE_PAUSED is never returned, because pausing is stopping.
DWORD BASS_ChannelIsActive(DWORD handle) {
  DWORD state = BASS_ACTIVE_STOPPED;
  OnChannel(handle, nullptr, [&state](CChannel& c, uint64_t heard) {
    state = c.IsPlaying(heard) ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED;
    return Succeed();
  });
  return state;
}

QWORD BASS_ChannelGetPosition(DWORD handle) {
  QWORD pos = static_cast<QWORD>(-1);
  OnChannel(handle, nullptr, [&pos](CChannel& c, uint64_t heard) {
    // For example, frame 44100 gives byte 176400.
    pos = c.Position(heard) * kBytesPerFrame;
    return Succeed();
  });
  return pos;
}

// Streams take a byte position. For modules, a high word of 0xFFFF means seconds, so MAKELONG(10,
// 0xFFFF) seeks to frame 441000. Any other value is an order (low word) and a row (high word). The
// decoder moves itself, and MovedTo tells the channel the frame it landed on. The static_cast
// relies on every channel that is not a stream being a module.
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos) {
  return OnChannel(handle, nullptr, [pos](CChannel& c, uint64_t heard) {
    if (c.Kind() == kStream) return SeekTo(c, pos / kBytesPerFrame, heard);
    const auto low = static_cast<DWORD>(pos);
    if (HIWORD(low) == 0xFFFF) return SeekTo(c, static_cast<uint64_t>(LOWORD(low)) * BASS_QV_RATE, heard);
    auto& module = static_cast<qvbass::CModuleDecoder&>(c.Decoder());
    const int64_t frame = module.SeekOrderRow(LOWORD(low), HIWORD(low));
    if (frame < 0) return Fail(BASS_ERROR_POSITION);
    c.MovedTo(static_cast<uint64_t>(frame), heard);
    return Succeed();
  });
}

// Stopping already keeps the position, so a pause is the same call.
BOOL BASS_ChannelPause(DWORD handle) { return BASS_ChannelStop(handle); }

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
  return OnChannel(handle, nullptr, [restart](CChannel& c, uint64_t heard) {
    if (restart && !c.SeekTo(0, heard)) return Fail(BASS_ERROR_POSITION);
    c.Play();
    return Succeed();
  });
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
  QWORD length = static_cast<QWORD>(-1);
  // The mode is checked before the handle, so a wrong mode reports BASS_ERROR_NOTAVAIL even for an
  // unknown handle.
  if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_NOTAVAIL, length);
  OnChannel(handle, nullptr, [&length](CChannel& c, uint64_t) {
    length = c.Decoder().Length() * kBytesPerFrame;
    return Succeed();
  });
  return length;
}

BOOL BASS_QV_SetPositionBytes(DWORD handle, QWORD pos) {
  return OnChannel(handle, nullptr,
                   [pos](CChannel& c, uint64_t heard) { return SeekTo(c, pos / kBytesPerFrame, heard); });
}

float BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
  // The handle is only checked for existence; every channel shares one rate, so 176400 bytes give
  // 1.0 s.
  if (!OnChannel(handle, nullptr, [](CChannel&, uint64_t) { return Succeed(); })) return -1.0f;
  return static_cast<float>(static_cast<double>(pos) / BASS_QV_BYTES_PER_SECOND);
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, float pos) {
  if (!OnChannel(handle, nullptr, [](CChannel&, uint64_t) { return Succeed(); })) return static_cast<QWORD>(-1);
  // Written as !(pos >= 0) so that NaN is rejected along with negatives.
  if (!(pos >= 0.0f)) return Fail(BASS_ERROR_ILLPARAM, static_cast<QWORD>(-1));
  // Rounded to a whole frame, so the result is always a multiple of 4: 1.5 s gives 66150 frames,
  // or 264600 bytes.
  return static_cast<QWORD>(std::llround(static_cast<double>(pos) * BASS_QV_RATE)) * kBytesPerFrame;
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
  constexpr DWORD kFailed = static_cast<DWORD>(-1);
  CLibrary* lib = Library();
  if (!lib) return kFailed;
  // Only the 512-sample spectrum is offered; buffer must hold CSpectrum::kBins floats, which is
  // 1024 bytes.
  if (length != BASS_DATA_FFT512) return Fail(BASS_ERROR_NOTAVAIL, kFailed);
  if (!buffer) return Fail(BASS_ERROR_ILLPARAM, kFailed);
  if (!lib->Spectrum(handle, static_cast<float*>(buffer))) return Fail(BASS_ERROR_HANDLE, kFailed);
  Succeed();
  return qvbass::CSpectrum::kBins * sizeof(float);
}

// Remembered even without a library, for BASS_Init to apply. With a library, the change takes
// effect immediately.
BOOL BASS_QV_SetManualClock(BOOL manual) {
  if (!g_pLibrary) {
    g_bManualClock = manual != FALSE;
    return Succeed();
  }
  g_pLibrary->SetManual(manual != FALSE);
  g_bManualClock = manual != FALSE;
  return Succeed();
}

DWORD BASS_QV_Render(void* buffer, DWORD frames) {
  constexpr DWORD kFailed = static_cast<DWORD>(-1);
  CLibrary* lib = Library();
  if (!lib) return kFailed;
  // Rendering by hand is refused while the real-time clock runs.
  if (!lib->IsManual()) return Fail(BASS_ERROR_NOTAVAIL, kFailed);
  lib->Render(static_cast<int16_t*>(buffer), frames);
  Succeed();
  return frames;
}

// These three read g_pLibrary directly rather than through Library(), so they leave the error code
// untouched.
DWORD BASS_QV_GetBufferFrames(void) {
  return g_pLibrary && !g_pLibrary->IsManual() ? g_pLibrary->Output().BufferFrames() : 0;
}

const char* BASS_QV_GetDriver(void) {
  if (!g_pLibrary) return "";
  return g_pLibrary->IsManual() ? "manual" : g_pLibrary->Output().Driver().c_str();
}

BOOL BASS_QV_NoDevice(void) { return g_pLibrary && !g_pLibrary->IsManual() && g_pLibrary->Output().DeviceFailed(); }
