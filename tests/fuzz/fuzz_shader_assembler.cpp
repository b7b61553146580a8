// Fuzzes the vs_1_1 assembler with source text. What assembles must also be
// accepted by the device's decoder and translated: a disagreement between
// the two is a fault, reported as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/VertexShaderCode.h"
#include "platform/d3dx9shader/d3dx9shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  LPD3DXBUFFER pShader = nullptr, pErrors = nullptr;
  HRESULT hr =
      D3DXAssembleShader(reinterpret_cast<const char*>(pData), (UINT)nSize, nullptr, nullptr, 0, &pShader, &pErrors);
  if (pErrors) {
    const char* pText = static_cast<const char*>(pErrors->GetBufferPointer());
    if (pErrors->GetBufferSize() == 0 || pText[pErrors->GetBufferSize() - 1] != '\0') std::abort();
    pErrors->Release();
  }
  if (SUCCEEDED(hr)) {
    const DWORD* pTokens = static_cast<const DWORD*>(pShader->GetBufferPointer());
    size_t uCount = pShader->GetBufferSize() / sizeof(DWORD);
    qvd3d::CVertexShaderCode code;
    if (!code.Decode(pTokens, uCount) || code.Tokens().size() != uCount) {
      std::fprintf(stderr, "assembled tokens refused: %s\n", code.Error().c_str());
      std::abort();
    }
    qvd3d::FFKey key;
    std::memset(&key, 0, sizeof key);
    key.stageCount = 1;
    key.stages[0].sampled = 1;
    if (code.Source(key).empty()) std::abort();
    pShader->Release();
  }
  return 0;
}
