// Debugging aids: a translucent white cube, or an object's bounding box,
// drawn as 12 triangles with the current states and world transform.
#pragma once

#include "platform/d3dxmath/d3dx9math.h"
#include "qvengine/core/geometry.h"

namespace qvengine {

// An axis-aligned cube of edge size around the centre; the vertex format is
// set only when setFormat is true.
void QVRenderDebuggingCube(const D3DXVECTOR3& centre, float size, bool setFormat);
// The box's eight model-space corners.
void QVRenderDebuggingBox(_s3DBOX* const& box);

}  // namespace qvengine
