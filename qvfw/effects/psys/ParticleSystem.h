// The particle fountain on the CPU: an emitter circling a centre, particles
// born at a rate per second that fall, fade, grow and are pulled back to it,
// and the camera-facing squares they are drawn as.
#pragma once

#include <cstdint>

// The fountain's own generator: a multiplicative sequence fixed in every
// detail, so that the particles fly the same way on every machine.
class CParticleRandom {
 public:
  static constexpr uint32_t kSeed = 93186752u;

  // The next value, 0 to 1 (the few states above the divisor give a hair more).
  float Next();
  uint32_t State() const { return m_uState; }
  void Seed(uint32_t state) { m_uState = state; }

 private:
  uint32_t m_uState = kSeed;
};

// One particle (12 floats); alive while fAge < fLifetime.
struct QVParticle {
  float fAge, fLifetime;
  float px, py, pz;
  float vx, vy, vz;
  float fSize, fSizeChange;
  float fAlpha, fAlphaChange;
};

// One corner of a drawn particle (24 bytes, XYZ | DIFFUSE | TEX1).
struct QVParticleVertex {
  float x, y, z;
  uint32_t dwColor;
  float u, v;
};
static_assert(sizeof(QVParticleVertex) == 24);

class CParticleSystem {
 public:
  static constexpr int kCapacity = 5000;

  CParticleSystem();

  // Moves the emitter and every particle dt seconds on, then emits.
  void Step(float dt);

  // Writes six vertices per live particle into pOut (kCapacity * 6 long);
  // returns the number of live particles written.
  int FillVertices(QVParticleVertex* pOut) const;

  const QVParticle* Particles() const { return m_particles; }
  int LiveCount() const;

  // Settings, as the script's data members hold them.
  float m_fRate = 50.0f;                                          // "pps"
  float m_fCarry = 0.0f;                                          // fraction of a particle left from the last frame
  float m_fAttraction = 0.0f;                                     // "attraction"
  float m_fCentreX = 0.0f, m_fCentreY = 0.0f, m_fCentreZ = 0.0f;  // "x", "y", "z"
  float m_fSpeedH = 20.0f, m_fSpeedV = 30.0f, m_fSpeedD = 20.0f;  // "ash", "asv", "asd"
  float m_fRadius = 5.0f;                                         // "asradius"
  float m_fAngleH = 0.0f, m_fAngleV = 180.0f, m_fAngleD = 0.0f;
  float m_fEmitX = 0.0f, m_fEmitY = 0.0f, m_fEmitZ = 0.0f;
  float m_fGravityX = 0.0f, m_fGravityY = -9.8f, m_fGravityZ = 0.0f;  // "gx", "gy", "gz"
  float m_fSpeed = 4.0f;                                              // "speed"
  float m_fLifetime = 5.0f;
  float m_fStartSize = 0.0f, m_fEndSize = 1.0f;
  float m_fStartAlpha = 1.0f, m_fEndAlpha = 0.0f;

  CParticleRandom m_random;

 private:
  void Emit(int count);

  QVParticle m_particles[kCapacity];
};
