// What the parts of the device wrapper share among themselves and nobody else:
// the render-target table, the current target and the cache's own resets.
#pragma once

#include "qvengine/core/qvcore.h"

namespace qvcore::detail {

extern QVRenderTarget* g_pRenderTargets[QV_MAX_RENDERTARGETS];
extern QVRenderTarget* g_pCurrentTarget;

// Back to the state of a freshly loaded library, so that a new device starts
// exactly as the first one did.
void ResetStateCache();
// Neither streams nor indices bound, on both sides of the cache.
void ResetStreamCache();
// The device unbinds stream 0 and the indices after a draw from user memory;
// the cache is told so that the next draw binds them again.
void ForgetStream0AndIndices();
void ResetFrame();
// Destroys every record of the table and forgets the current target.
void DestroyAllRenderTargets();

// Last error QV_ERR_SPECIFIC with a formatted explanation.
void SpecificError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qvcore::detail
