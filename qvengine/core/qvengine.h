// The engine above the raw device: the current world, view and projection
// matrices, the camera lens values, and the viewport call that keeps the
// projection in step with the viewport's aspect ratio. Start-up, which makes
// the global managers, is the scene engine's (EngineStartup, beside them).
#pragma once

#include "platform/d3dxmath/d3dx9math.h"
#include "qvengine/core/texturemanager.h"

namespace qvengine {

extern D3DXMATRIX g_mtrxWorld;
extern D3DXMATRIX g_mtrxView;
extern D3DXMATRIX g_mtrxProjection;
extern D3DXMATRIX g_mtrxIdentity;
extern float g_fFOV;  // vertical field of view, radians
extern float g_fNearClipping;
extern float g_fFarClipping;

// Set the device transform and keep a copy in the matching global, which code
// reads instead of asking the device.
void QVSetTransformWorld(const D3DXMATRIX& matrix);
void QVSetTransformView(const D3DXMATRIX& matrix);
void QVSetTransformProj(const D3DXMATRIX& matrix);

// The left-handed perspective of g_fFOV, the clipping planes and the aspect
// ratio width / height.
D3DXMATRIX QVProjection(float aspect);
// Rebuilds the projection for the viewport's aspect ratio, then sets the viewport.
void QVSetViewport(int x, int y, int width, int height);

}  // namespace qvengine
