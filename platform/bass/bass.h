// Our stand-in for the music library: the calls the player makes, with their
// names, arguments and results, over libopenmpt, libsndfile and SDL2 audio.
#pragma once

#include "platform/win32types/windef.h"

typedef uint64_t QWORD;
typedef DWORD HMUSIC;   // a module channel
typedef DWORD HSTREAM;  // a sample stream channel

// BASS_Init flags. Accepted and ignored: the output latency is always known.
#define BASS_DEVICE_LATENCY 256

// Load flags. Modules loop with BASS_SAMPLE_LOOP; their position then keeps
// counting up through the loops, so the clock never jumps back.
#define BASS_SAMPLE_LOOP 4
// Play modules as the FastTracker 2 player would; libopenmpt picks the
// playback quirks from the format on its own, so this is accepted and ignored.
#define BASS_MUSIC_FT2MOD 0x2000
// Exact seeking in compressed streams. Every stream seeks to the sample here.
#define BASS_MP3_SETPOS 0x20000
#define BASS_STREAM_PRESCAN 0x20000

// BASS_ChannelGetData: 256 spectrum magnitudes of the last 512 samples heard.
#define BASS_DATA_FFT512 0x80000000u

// BASS_ChannelIsActive results.
#define BASS_ACTIVE_STOPPED 0
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_PAUSED 3

// BASS_ErrorGetCode results.
#define BASS_OK 0
#define BASS_ERROR_MEM 1
#define BASS_ERROR_FILEOPEN 2
#define BASS_ERROR_DRIVER 3
#define BASS_ERROR_HANDLE 5
#define BASS_ERROR_FORMAT 6
#define BASS_ERROR_POSITION 7
#define BASS_ERROR_INIT 8
#define BASS_ERROR_START 9
#define BASS_ERROR_ALREADY 14
#define BASS_ERROR_ILLPARAM 20
#define BASS_ERROR_DEVICE 23
#define BASS_ERROR_NOTAVAIL 37
#define BASS_ERROR_FILEFORM 41
#define BASS_ERROR_UNKNOWN (-1)

// The output runs at one rate; every channel's byte position counts 16-bit
// stereo frames at that rate, so bytes and seconds convert alike everywhere.
#define BASS_QV_RATE 44100
#define BASS_QV_BYTES_PER_SECOND (BASS_QV_RATE * 4)

// Opens the output. device -1 is the default device, 0 no sound (a silent
// device whose clock still runs in real time); freq and win are accepted and
// ignored (the output is 44.1 kHz stereo). Where no sound device opens, or
// SDL is asked for its dummy driver, the silent device is used, so this fails
// only when called twice or for a device other than -1, 0 or 1.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win);
// Releases every channel and the output.
BOOL BASS_Free(void);
// Resumes the output after BASS_Stop.
BOOL BASS_Start(void);
// Stops every channel and pauses the output.
BOOL BASS_Stop(void);
// Decoding runs on the output's own thread, so there is nothing to pump; kept
// because the frame loop calls it before reading the clock.
BOOL BASS_Update(void);
// The error of the last call that failed on this thread (BASS_OK after one
// that succeeded).
int BASS_ErrorGetCode(void);

// A module (MOD, S3M, XM, IT and what else libopenmpt reads) from memory that
// the caller keeps alive until BASS_MusicFree. Only mem TRUE is offered.
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
// Plays on from the current position.
BOOL BASS_MusicPlay(HMUSIC handle);
BOOL BASS_MusicFree(HMUSIC handle);

// A stream (WAV, FLAC, Ogg Vorbis, MP3 and what else libsndfile reads) from
// memory that the caller keeps alive until BASS_StreamFree.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
// flush TRUE starts from the beginning, FALSE plays on from the current
// position; flags are accepted and ignored.
BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags);
BOOL BASS_StreamFree(HSTREAM handle);

// Stops a channel where it is: the position stays, and play continues there.
BOOL BASS_ChannelStop(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
// The position of what is heard, in bytes; (QWORD)-1 on failure. A stream
// that has ended, or a module that does not loop, stays at its end.
QWORD BASS_ChannelGetPosition(DWORD handle);
// Streams: a byte position. Modules: MAKELONG(order, row), or, with the high
// word 0xFFFF, the low word in whole seconds (the upper 32 bits are ignored).
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos);
// Pauses a channel where it is; BASS_ChannelPlay with restart FALSE plays on
// from there (TRUE starts from the beginning).
BOOL BASS_ChannelPause(DWORD handle);
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
// The length of one pass of the tune in bytes (mode BASS_POS_BYTE, the only
// one offered); (QWORD)-1 on failure.
#define BASS_POS_BYTE 0
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);
// Stand-in extension: seeks any channel, module or stream, to a byte
// position, exact to the frame (BASS_ChannelSetPosition takes whole seconds
// or an order and row for modules).
BOOL BASS_QV_SetPositionBytes(DWORD handle, QWORD pos);
// Negative on failure.
float BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
// (QWORD)-1 on failure.
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, float pos);
// With BASS_DATA_FFT512: 256 floats, 0 to 1 (a full-scale sine gives about 1
// in its bin), from the last 512 samples heard, channels mixed to mono.
// Returns the bytes written, or (DWORD)-1 on failure.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);

// Stand-in extension for capture, where the clock is stepped instead of
// running in real time. With the manual clock on, the output device is closed
// and nothing plays by itself: BASS_QV_Render mixes the next `frames` frames
// of every playing channel into `buffer` (16-bit signed stereo at 44.1 kHz,
// interleaved; NULL discards them) and every position, the spectrum included,
// advances by exactly those frames. Turning it off opens the device again.
BOOL BASS_QV_SetManualClock(BOOL manual);
// Returns `frames`, or (DWORD)-1 when the manual clock is off.
DWORD BASS_QV_Render(void* buffer, DWORD frames);
// The output's buffer in frames (0 with the manual clock), and the name of the
// driver playing it ("dummy" for the silent device).
DWORD BASS_QV_GetBufferFrames(void);
const char* BASS_QV_GetDriver(void);
// TRUE when a sound device was asked for and none could be opened, so that
// the silent device plays (the sound system's own complaints are not shown).
BOOL BASS_QV_NoDevice(void);
