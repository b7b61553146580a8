// The particle fountain on the CPU.
#include "qvfw/effects/psys/ParticleSystem.h"

#include <cmath>

namespace {

// Turns the accumulated angles, which are in degrees, into the radians that std::cos and std::sin
// take.
constexpr float kDegree = 0.01745f;

// Unit vector of (x, y, z); the zero vector stays zero.
void Normalize(float& x, float& y, float& z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  if (length > 0.0f) {
    x /= length;
    y /= length;
    z /= length;
  } else {
    x = y = z = 0.0f;
  }
}

}  // namespace

// The state is a uint32_t, so the products and the difference wrap modulo 2^32 identically on
// every compiler.
float CParticleRandom::Next() {
  m_uState = 1588635695u * (m_uState % 2u) - 1117695901u * (m_uState / 2u);
  return static_cast<float>(static_cast<double>(m_uState) / 4294967291.0);
}

// Age 10 with lifetime 0 marks every slot as dead, so the first Emit calls can fill any slot.
CParticleSystem::CParticleSystem() {
  for (QVParticle& p : m_particles) p = QVParticle{10.0f, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

int CParticleSystem::LiveCount() const {
  int n = 0;
  for (const QVParticle& p : m_particles) n += p.fAge < p.fLifetime;
  return n;
}

// The emitter moves first, so particles are pulled towards, and emitted at, this frame's position.
// Position advances with the old velocity before gravity and attraction change it. Particles
// emitted at the end are not moved until the next Step.
void CParticleSystem::Step(float dt) {
  m_fAngleH += dt * m_fSpeedH;
  m_fAngleV += dt * m_fSpeedV;
  m_fAngleD += dt * m_fSpeedD;
  m_fEmitX = m_fCentreX + m_fRadius * std::cos(m_fAngleH * kDegree);
  m_fEmitY = m_fCentreY + m_fRadius * std::sin(m_fAngleV * kDegree);
  m_fEmitZ = m_fCentreZ + m_fRadius * std::sin(m_fAngleD * kDegree);

  for (QVParticle& p : m_particles) {
    p.fAge += dt;
    if (p.fAge >= p.fLifetime) continue;
    p.fSize += dt * p.fSizeChange;
    p.fAlpha += dt * p.fAlphaChange;
    if (p.fAlpha < 0.0f) p.fAlpha = 0.0f;
    if (p.fAlpha > 1.0f) p.fAlpha = 1.0f;
    p.px += dt * p.vx;
    p.py += dt * p.vy;
    p.pz += dt * p.vz;
    p.vx += dt * m_fGravityX;
    p.vy += dt * m_fGravityY;
    p.vz += dt * m_fGravityZ;
    // Because the direction is normalised, the pull is m_fAttraction per second whatever the
    // distance. A particle exactly at the emitter gets no pull.
    float dx = m_fEmitX - p.px, dy = m_fEmitY - p.py, dz = m_fEmitZ - p.pz;
    Normalize(dx, dy, dz);
    p.vx += dt * m_fAttraction * dx;
    p.vy += dt * m_fAttraction * dy;
    p.vz += dt * m_fAttraction * dz;
  }

  // Whole particles are emitted, the fraction carried to the next frame. A
  // rate that is not a number, or more than the capacity, cannot overflow.
  const float e = m_fRate * dt + m_fCarry;
  if (!std::isfinite(e)) {
    m_fCarry = 0.0f;
    return;
  }
  // Worked example: with a rate of 50 and dt 0.03, e is 1.5, so 1 particle is emitted and 0.5
  // carried. The next frame then has e = 2.0 and emits 2. A negative total emits nothing.
  const float whole = std::trunc(e);
  m_fCarry = e - whole;
  if (whole >= 1.0f) Emit(whole >= static_cast<float>(kCapacity) ? kCapacity : static_cast<int>(whole));
}

// Dead slots are reused from the front. When fewer are free than count, the rest are dropped
// rather than carried.
void CParticleSystem::Emit(int count) {
  for (QVParticle& p : m_particles) {
    if (count <= 0) return;
    if (p.fAge < p.fLifetime) continue;
    --count;
    p.fAge = 0.0f;
    p.fLifetime = m_fLifetime + 0.2f * m_random.Next();
    p.px = m_fEmitX;
    p.py = m_fEmitY;
    p.pz = m_fEmitZ;
    float dx = 2.0f * m_random.Next() - 1.0f;
    float dy = 2.0f * m_random.Next() - 1.0f;
    float dz = 2.0f * m_random.Next() - 1.0f;
    Normalize(dx, dy, dz);
    const float speed = m_fSpeed + 0.2f * m_random.Next();
    p.vx = dx * speed;
    p.vy = dy * speed;
    p.vz = dz * speed;
    p.fSize = m_fStartSize + 0.05f * m_random.Next();
    // The rates are chosen so that size and alpha reach their end values when the age reaches the
    // lifetime.
    p.fSizeChange = (m_fEndSize - p.fSize) / p.fLifetime;
    p.fAlpha = m_fStartAlpha;
    p.fAlphaChange = (m_fEndAlpha - m_fStartAlpha) / p.fLifetime;
  }
}

// Each quad is two triangles sharing the top-right and bottom-left corners, with t above b in y
// and v = 0 at the top edge. Alpha becomes grey in all three colour channels with an opaque top
// byte: 0.5 gives 0xFF7F7F7F.
int CParticleSystem::FillVertices(QVParticleVertex* pOut) const {
  int live = 0;
  for (const QVParticle& p : m_particles) {
    if (p.fAge >= p.fLifetime) continue;
    const float half = p.fSize / 2.0f;
    const uint32_t grey = static_cast<uint32_t>(p.fAlpha * 255.0f);
    const uint32_t color = 0xFF000000u | grey * 0x010101u;
    const float l = p.px - half, r = p.px + half, t = p.py + half, b = p.py - half;
    pOut[0] = {l, t, p.pz, color, 0.0f, 0.0f};
    pOut[1] = {r, t, p.pz, color, 1.0f, 0.0f};
    pOut[2] = {l, b, p.pz, color, 0.0f, 1.0f};
    pOut[3] = {r, t, p.pz, color, 1.0f, 0.0f};
    pOut[4] = {r, b, p.pz, color, 1.0f, 1.0f};
    pOut[5] = {l, b, p.pz, color, 0.0f, 1.0f};
    pOut += 6;
    ++live;
  }
  return live;
}
