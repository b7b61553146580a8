// What draws into a render target, and what also reads another drawer's
// picture: the two interfaces that let scripts chain drawing objects.
#pragma once

namespace qvcore {
struct QVRenderTarget;
}

// Anything that renders into a render target (bitmaps, scenes, images,
// effects). Implementations start on the back buffer's target.
class IRenderable {
 public:
  virtual ~IRenderable() = default;
  // From now on draw into this target.
  virtual void SetRenderTarget(qvcore::QVRenderTarget* pTarget) = 0;
  // The target drawn into.
  virtual qvcore::QVRenderTarget* GetRenderTarget() = 0;
};

// A renderable that samples the picture of another renderable (its input),
// as post-processes do. The input's current render target is asked anew at
// every draw; the effect never owns its input.
class IEffect : public IRenderable {
 public:
  virtual void SetInput(IRenderable* pInput) = 0;
};
