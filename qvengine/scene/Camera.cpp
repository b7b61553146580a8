// Cameras: the view matrix and frustum from the animated position and target.
#include "qvengine/scene/Camera.h"

#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"

namespace qvengine {

CCamera::CCamera()
    : m_vDirection(0.0f, 0.0f, 1.0f), m_vTargetOffset(0.0f, 0.0f, 0.0f), m_bHasTarget(true), m_Frustum{} {
  D3DXMatrixIdentity(&m_mtrxView);
}

void CCamera::Update(int time) {
  Animate(time);
  const D3DXMATRIX& pre = *GetForeignPREMatrix();
  D3DXVECTOR3 eye = GetCurrentPosition() + D3DXVECTOR3(pre._41, pre._42, pre._43);
  D3DXVECTOR3 at = GetCurrentTarget() + m_vTargetOffset;
  D3DXVECTOR3 towards = at - eye;
  // A target on the eye has no direction: the camera keeps looking the way it
  // last looked (+z at first) instead of building a view of NaNs.
  if (D3DXVec3LengthSq(&towards) > 0.0f)
    D3DXVec3Normalize(&m_vDirection, &towards);
  else
    at = eye + m_vDirection;
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_mtrxView, &eye, &at, &up);
  QVSetTransformView(m_mtrxView);
  ExtractFrustumPlanes(qvcore::Device(), &m_Frustum);
}

}  // namespace qvengine
