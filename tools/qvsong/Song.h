// The song compiler of qvsong: reads a readable song description (samples made
// from simple waveforms, patterns written as note rows, an order list) and
// builds a four-channel "M.K." tracker module from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvsong {
// Everything about a song that the module needs. Built by ParseSong,
// turned into bytes by BuildModule.
struct SSample {
  std::string strName;
  std::string strWave;        // square, saw, triangle, sine, kick, snare, hat
  int nCycle = 64;            // samples in one looped cycle (tonal waves)
  int nVolume = 64;           // 0..64
  int nDecay = 0;             // volume slide down per tick while a note holds (0..15)
  int nDuty = 50;             // square: percent of the cycle that is high
  std::vector<int8_t> vData;  // generated sample data
  bool bLoop = false;
};

// One cell of the module: what a channel does on one row.
struct SCell {
  int nSample = 0;  // 1-based, 0 = none
  int nPeriod = 0;  // 0 = no note
  int nEffect = 0;
  int nParam = 0;
};

struct SPattern {
  std::string strName;
  SCell aCells[64][4];
};

struct SSong {
  std::string strTitle;
  int nBPM = 125;
  int nSpeed = 6;
  std::vector<SSample> vSamples;
  std::vector<SPattern> vPatterns;
  std::vector<int> vOrder;
};

// Parses the description. On failure returns false and sets strError to a
// message that names the line ("line 12: unknown sample 'leed'").
bool ParseSong(const std::string& strText, SSong& song, std::string& strError);

// The module file's bytes.
std::vector<uint8_t> BuildModule(const SSong& song);

// The ProTracker period of a note in the module's own three octaves
// (nOctave 1..3, nSemitone 0..11), or 0 outside them.
int PeriodOf(int nOctave, int nSemitone);

// Playing time of the order list in milliseconds (64 rows a pattern).
int SongLengthMs(const SSong& song);
}  // namespace qvsong
