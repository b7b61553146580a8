// The particle fountain on the CPU: its fixed random sequence, emission,
// motion and the squares it draws.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qvfw/effects/psys/ParticleSystem.h"

namespace {

// The recurrence runs in 32-bit unsigned arithmetic, so it wraps modulo 2^32. Each Next returns
// the new state divided by 4294967291, and State returns the state itself.
TEST(ParticleRandom, FollowsTheFixedSequence) {
  CParticleRandom r;
  // s = 1588635695 (s mod 2) - 1117695901 (s div 2) modulo 2^32, from 93186752.
  uint32_t s = 93186752u;
  for (int i = 0; i < 5; ++i) {
    s = 1588635695u * (s % 2u) - 1117695901u * (s / 2u);
    EXPECT_FLOAT_EQ(r.Next(), static_cast<float>(s / 4294967291.0)) << i;
    EXPECT_EQ(r.State(), s);
  }
  // The first state: 93186752 is even, so s = -1117695901 * 46593376 mod 2^32.
  CParticleRandom first;
  first.Next();
  // The signed 64-bit product cast to 32 bits gives the same value modulo 2^32.
  EXPECT_EQ(first.State(), static_cast<uint32_t>(-1117695901LL * 46593376LL));
}

// A fresh CParticleRandom replays the system's draws, since the emitter position takes none. Each
// particle draws its lifetime, three direction components, speed and size, in that order. Velocity
// is the normalised direction times speed; size grows to 1 and alpha falls to 0 over the lifetime.
TEST(ParticleSystem, FirstParticlesStartAtTheEmitterWithTheDrawnValues) {
  CParticleSystem ps;
  ps.Step(0.1f);  // 50 per second: 5 particles
  EXPECT_EQ(ps.LiveCount(), 5);
  // Emitter after 0.1 s: angles 2, 183, 2 degrees on a radius of 5.
  const float k = 0.01745f;
  EXPECT_FLOAT_EQ(ps.m_fEmitX, 5.0f * std::cos(2.0f * k));
  EXPECT_FLOAT_EQ(ps.m_fEmitY, 5.0f * std::sin(183.0f * k));
  EXPECT_FLOAT_EQ(ps.m_fEmitZ, 5.0f * std::sin(2.0f * k));

  CParticleRandom r;
  for (int i = 0; i < 5; ++i) {
    const QVParticle& p = ps.Particles()[i];
    const float life = 5.0f + 0.2f * r.Next();
    float dx = 2 * r.Next() - 1, dy = 2 * r.Next() - 1, dz = 2 * r.Next() - 1;
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float speed = 4.0f + 0.2f * r.Next();
    const float size = 0.05f * r.Next();
    EXPECT_FLOAT_EQ(p.fAge, 0.0f);
    EXPECT_FLOAT_EQ(p.fLifetime, life);
    EXPECT_FLOAT_EQ(p.px, ps.m_fEmitX);
    EXPECT_FLOAT_EQ(p.py, ps.m_fEmitY);
    EXPECT_NEAR(p.vx, dx / len * speed, 1e-5f);
    EXPECT_NEAR(p.vy, dy / len * speed, 1e-5f);
    EXPECT_NEAR(p.vz, dz / len * speed, 1e-5f);
    EXPECT_FLOAT_EQ(p.fSize, size);
    EXPECT_FLOAT_EQ(p.fSizeChange, (1.0f - size) / life);
    EXPECT_FLOAT_EQ(p.fAlpha, 1.0f);
    EXPECT_FLOAT_EQ(p.fAlphaChange, -1.0f / life);
  }
  // Slot 5 was never filled, so its lifetime reads 0.
  EXPECT_FLOAT_EQ(ps.Particles()[5].fLifetime, 0.0f);
}

// Rate 0 stops further emission. After 0.5 s the position has moved by the old velocity, then
// gravity 9.8 took 4.9 off vy. A 10 s step outlives every lifetime, which is at most 5.2 s, so
// none remain.
TEST(ParticleSystem, ParticlesFallAndFadeOverTheirLife) {
  CParticleSystem ps;
  ps.Step(0.02f);  // one particle
  const QVParticle before = ps.Particles()[0];
  ps.m_fRate = 0.0f;
  ps.Step(0.5f);
  const QVParticle& p = ps.Particles()[0];
  EXPECT_FLOAT_EQ(p.fAge, 0.5f);
  EXPECT_FLOAT_EQ(p.py, before.py + 0.5f * before.vy);
  EXPECT_FLOAT_EQ(p.vy, before.vy - 0.5f * 9.8f);
  EXPECT_FLOAT_EQ(p.fAlpha, 1.0f + 0.5f * before.fAlphaChange);
  ps.Step(10.0f);
  EXPECT_EQ(ps.LiveCount(), 0);
}

// At 50 per second, 0.03 s makes 1.5: one whole particle now, with 0.5 carried into the next step.
// Emission beyond kCapacity is dropped, and a NaN rate leaves the carry at 0.
TEST(ParticleSystem, EmissionCarriesFractionsAndDropsWhatDoesNotFit) {
  CParticleSystem ps;
  ps.Step(0.03f);  // 1.5 particles: one now, half carried
  EXPECT_EQ(ps.LiveCount(), 1);
  EXPECT_FLOAT_EQ(ps.m_fCarry, 0.5f);
  ps.Step(0.0f);  // dt 0 emits only the carried fraction: nothing whole
  EXPECT_EQ(ps.LiveCount(), 1);
  ps.Step(0.01f);  // 0.5 + 0.5: one more
  EXPECT_EQ(ps.LiveCount(), 2);

  ps.m_fRate = 1e9f;  // far beyond the capacity
  ps.Step(1.0f);
  EXPECT_EQ(ps.LiveCount(), CParticleSystem::kCapacity);
  ps.m_fRate = NAN;
  ps.Step(0.1f);
  EXPECT_EQ(ps.m_fCarry, 0.0f);
}

// The lone particle's square is six vertices. v[0] is top-left with y up, and v[4] is bottom-right
// with uv (1, 1). Start alpha 0.5 shows as grey 0x7F in r, g and b under a full alpha byte.
TEST(ParticleSystem, SquaresFaceTheCameraWithAlphaAsGrey) {
  CParticleSystem ps;
  ps.m_fStartSize = 2.0f;
  ps.m_fStartAlpha = 0.5f;
  ps.Step(0.02f);
  std::vector<QVParticleVertex> v(CParticleSystem::kCapacity * 6);
  ASSERT_EQ(ps.FillVertices(v.data()), 1);
  const QVParticle& p = ps.Particles()[0];
  const float half = p.fSize / 2;
  EXPECT_FLOAT_EQ(v[0].x, p.px - half);
  EXPECT_FLOAT_EQ(v[0].y, p.py + half);
  EXPECT_FLOAT_EQ(v[4].x, p.px + half);
  EXPECT_FLOAT_EQ(v[4].y, p.py - half);
  EXPECT_FLOAT_EQ(v[4].u, 1.0f);
  EXPECT_FLOAT_EQ(v[4].v, 1.0f);
  EXPECT_EQ(v[0].dwColor, 0xFF7F7F7Fu);
}

}  // namespace
