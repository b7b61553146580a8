// A small random generator of our own for the effects: the same sequence on
// every run and every machine, so that a demo looks the same everywhere.
#pragma once

#include <cstdint>

// A linear congruential generator with 15-bit results (0 to 32767), the range
// the effects were written for. Each user keeps its own generator, so that one
// effect's draws do not shift the sequence another effect sees.
class CRandom {
 public:
  static constexpr int kMax = 32767;

  explicit CRandom(uint32_t seed = 1) : m_uState(seed) {}

  // The next value, 0 to kMax.
  int Next() {
    m_uState = m_uState * 214013u + 2531011u;
    return static_cast<int>((m_uState >> 16) & 0x7FFFu);
  }

  // The next value modulo n; n below 1 gives 0.
  int NextBelow(int n) { return n > 0 ? Next() % n : 0; }

  void Seed(uint32_t seed) { m_uState = seed; }

 private:
  uint32_t m_uState;
};
