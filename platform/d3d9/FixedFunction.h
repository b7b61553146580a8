// The fixed-function pipeline as generated GLSL: a key made of the states
// that shape the shaders, the program built from it, and the cache of
// programs by key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/d3d9/GLHeaders.h"
#include "platform/d3d9/d3d9.h"

namespace qvd3d {

// Vertex attribute locations the programs and the device agree on.
enum : GLuint { kAttrPosition = 0, kAttrNormal = 1, kAttrDiffuse = 2, kAttrSpecular = 3, kAttrTex0 = 4 };

struct FFStageKey {
  uint8_t colorOp, colorArg0, colorArg1, colorArg2;
  uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
  uint8_t resultTemp;      // the stage writes D3DTA_TEMP instead of CURRENT
  uint8_t sampled;         // a texture is bound and read by an argument
  uint8_t texSet;          // coordinate set, 0xFF when the vertex lacks it
  uint8_t texGen;          // D3DTSS_TCI_* >> 16
  uint8_t transformCount;  // D3DTTFF_COUNTn, 0 when disabled
  uint8_t projected;
};

// Everything that changes the generated code; compared and hashed by bytes,
// so it is built from a zeroed record.
struct FFKey {
  uint8_t pretransformed, hasNormal, hasDiffuse, hasSpecular, texCount;
  uint8_t texSize[8];
  uint8_t lighting, lightCount;
  uint8_t lightTypes[8];
  // Material colour sources after checking the vertex has the colour:
  // 0 material, 1 vertex diffuse, 2 vertex specular.
  uint8_t diffuseSource, ambientSource, specularSource, emissiveSource;
  uint8_t specularEnable, localViewer, normalizeNormals, flat, alphaFunc, zeroToOne;
  uint8_t stageCount;
  FFStageKey stages[8];
};

struct FFKeyHash {
  size_t operator()(const FFKey& key) const;
};
struct FFKeyEqual {
  bool operator()(const FFKey& a, const FFKey& b) const;
};

// Serial numbers of the device's groups of uniform values (see CDevice).
struct FFSerials {
  UINT uWorldView = 1, uProjection = 1, uTexMatrix = 1, uViewport = 1;
  UINT uTextureFactor = 1, uAlphaRef = 1, uAmbient = 1, uMaterial = 1, uLights = 1;
};

// A linked program with its uniform locations and the serial numbers of the
// values it last received (0: none yet).
struct FFProgram {
  GLuint uProgram = 0;
  FFKey key;
  GLint uWorldView = -1, uProjection = -1, uNormalMatrix = -1, uViewport = -1;
  GLint uTexMatrix = -1;
  GLint uLightDiffuse = -1, uLightSpecular = -1, uLightAmbient = -1, uLightPosition = -1, uLightDirection = -1;
  GLint uLightAttenuation = -1, uLightSpot = -1;
  GLint uMatDiffuse = -1, uMatAmbient = -1, uMatSpecular = -1, uMatEmissive = -1, uMatPower = -1;
  GLint uGlobalAmbient = -1, uTextureFactor = -1, uAlphaRef = -1;
  FFSerials sent = {0, 0, 0, 0, 0, 0, 0, 0, 0};
};

// Programs by key. Lookups and compilations are counted for the cache's hit
// rate.
class CProgramCache {
 public:
  CProgramCache() = default;
  CProgramCache(const CProgramCache&) = delete;
  CProgramCache& operator=(const CProgramCache&) = delete;
  ~CProgramCache();
  // Null when the generated code does not compile (reported on stderr).
  const FFProgram* Get(const FFKey& key);
  UINT Lookups() const { return m_uLookups; }
  UINT Compilations() const { return m_uCompilations; }
  void Release();

 private:
  std::unordered_map<FFKey, std::unique_ptr<FFProgram>, FFKeyHash, FFKeyEqual> m_programs;
  UINT m_uLookups = 0;
  UINT m_uCompilations = 0;
};

std::string GenerateVertexShader(const FFKey& key);
std::string GenerateFragmentShader(const FFKey& key);
// Compiles and links; 0 with the log on stderr on failure.
GLuint LinkProgram(const std::string& vertex, const std::string& fragment);

}  // namespace qvd3d
