// CCamera: a scene object that turns its animated position and target into
// the view matrix and the view frustum.
#pragma once

#include "qvengine/core/geometry.h"
#include "qvengine/scene/Object.h"

namespace qvengine {

class CCamera : public CObject {
 public:
  CCamera();
  int Render() override { return 0; }

  // Animates the camera, sets the view matrix looking from the current
  // position (moved by the PRE matrix's translation) at the current target
  // (moved by the target offset), and takes the frustum from the device. The
  // camera is placed by its own tracks only, not by its father.
  void Update(int time);

  const D3DXVECTOR3& Direction() const { return m_vDirection; }
  const D3DXMATRIX& ViewMatrix() const { return m_mtrxView; }
  _sFrustum* Frustum() { return &m_Frustum; }
  // Written by the target-camera script object.
  void SetTargetOffset(const D3DXVECTOR3& offset) { m_vTargetOffset = offset; }
  const D3DXVECTOR3& TargetOffset() const { return m_vTargetOffset; }
  void SetHasTarget(bool hasTarget) { m_bHasTarget = hasTarget; }
  bool HasTarget() const { return m_bHasTarget; }

 private:
  D3DXVECTOR3 m_vDirection;  // normalised view direction of the last update
  D3DXMATRIX m_mtrxView;
  D3DXVECTOR3 m_vTargetOffset;
  bool m_bHasTarget;
  _sFrustum m_Frustum;
};

}  // namespace qvengine
