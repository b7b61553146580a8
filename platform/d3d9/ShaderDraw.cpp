// The device's vertex-shader calls and the shader side of its draws: a draw
// with a shader set uses the shader's program for the current pixel stages,
// fed with the constant file; the fixed-function fragment side stays.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/Device.h"

namespace qvd3d {

HRESULT CDevice::CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) {
  if (!pFunction || !ppShader) return D3DERR_INVALIDCALL;
  CVertexShaderCode code;
  // Direct3D reads up to the end token; the bound only stops a stream that
  // has none.
  if (!code.Decode(pFunction, 1u << 20)) {
    std::fprintf(stderr, "d3d9: vertex shader refused: %s\n", code.Error().c_str());
    return D3DERR_INVALIDCALL;
  }
  MakeCurrent();
  *ppShader = new CVertexShader(this, std::move(code));
  return D3D_OK;
}

HRESULT CDevice::SetVertexShader(IDirect3DVertexShader9* pShader) {
  auto* pNew = static_cast<CVertexShader*>(pShader);
  if (pNew != m_pVertexShader) {
    m_pVertexShader = pNew;
    MarkProgramDirty();
  }
  return D3D_OK;
}

HRESULT CDevice::GetVertexShader(IDirect3DVertexShader9** ppShader) {
  if (!ppShader) return D3DERR_INVALIDCALL;
  *ppShader = m_pVertexShader;
  if (m_pVertexShader) m_pVertexShader->AddRef();
  return D3D_OK;
}

HRESULT CDevice::SetVertexShaderConstantF(UINT startRegister, const float* pConstantData, UINT vector4fCount) {
  if (!pConstantData || startRegister > 256 || vector4fCount > 256 - startRegister) return D3DERR_INVALIDCALL;
  if (m_vsConstants.size() < (size_t)(startRegister + vector4fCount) * 4)
    m_vsConstants.resize((size_t)(startRegister + vector4fCount) * 4, 0.0f);
  std::memcpy(&m_vsConstants[(size_t)startRegister * 4], pConstantData, (size_t)vector4fCount * 4 * sizeof(float));
  ++m_uConstantSerial;
  return D3D_OK;
}

// vs_1_1 has neither integer nor boolean constants; the calls are checked
// and kept nowhere.
HRESULT CDevice::SetVertexShaderConstantI(UINT startRegister, const int* pConstantData, UINT vector4iCount) {
  return pConstantData && startRegister <= 16 && vector4iCount <= 16 - startRegister ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT CDevice::SetVertexShaderConstantB(UINT startRegister, const BOOL* pConstantData, UINT boolCount) {
  return pConstantData && startRegister <= 16 && boolCount <= 16 - startRegister ? D3D_OK : D3DERR_INVALIDCALL;
}

void CDevice::ForgetShaderPrograms() {
  m_pProgram = nullptr;
  m_pShaderProgram = nullptr;
  MarkProgramDirty();
}

FFKey CDevice::ShaderProgramKey() const {
  // The pixel stages as the fixed-function path sees them; with a shader,
  // a stage reads the output oTn its coordinate index names, untransformed
  // and never generated.
  const FFKey full = ProgramKey();
  FFKey key;
  std::memset(&key, 0, sizeof key);
  key.specularEnable = full.specularEnable;
  key.flat = full.flat;
  key.alphaFunc = full.alphaFunc;
  key.zeroToOne = full.zeroToOne;
  key.stageCount = full.stageCount;
  for (UINT s = 0; s < full.stageCount; ++s) {
    FFStageKey st = full.stages[s];
    if (st.sampled) {
      DWORD set = m_stageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
      st.texSet = set < 8 ? (uint8_t)set : 0xFF;
      st.texGen = 0;
    }
    key.stages[s] = st;
  }
  return key;
}

const FFProgram* CDevice::PrepareShaderProgram() {
  if (m_bProgramDirty) {
    VSProgram* pProgram = m_pVertexShader->Program(ShaderProgramKey());
    if (pProgram != m_pProgram || !pProgram) glUseProgram(pProgram ? pProgram->uProgram : 0);
    m_pProgram = pProgram;
    m_pShaderProgram = pProgram;
    m_bProgramDirty = false;
  }
  if (!m_pShaderProgram) return nullptr;
  UploadShaderUniforms(*m_pShaderProgram);
  return m_pShaderProgram;
}

void CDevice::UploadShaderUniforms(VSProgram& p) {
  // The same groups and serials as the fixed-function programs (see
  // UploadUniforms), and the constant file as one group.
  FFSerials& sent = p.sent;
  UINT& bytes = m_frame.uniformBytes;
  if (sent.uViewport != m_serials.uViewport) {
    sent.uViewport = m_serials.uViewport;
    if (p.uViewport >= 0) {
      glUniform4f(p.uViewport, (float)m_viewport.X, (float)m_viewport.Y, (float)m_viewport.Width,
                  (float)m_viewport.Height);
      bytes += 16;
    }
  }
  if (p.uConstantSerial != m_uConstantSerial) {
    p.uConstantSerial = m_uConstantSerial;
    GLsizei n = (GLsizei)std::min<size_t>(m_vsConstants.size() / 4, kShaderConstants);
    if (n > 0 && p.uConstants >= 0) {
      glUniform4fv(p.uConstants, n, m_vsConstants.data());
      bytes += (UINT)n * 16;
    }
  }
  if (sent.uTextureFactor != m_serials.uTextureFactor) {
    sent.uTextureFactor = m_serials.uTextureFactor;
    DWORD f = m_renderStates[D3DRS_TEXTUREFACTOR];
    if (p.uTextureFactor >= 0) {
      glUniform4f(p.uTextureFactor, ((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
                  ((f >> 24) & 0xFF) / 255.0f);
      bytes += 16;
    }
  }
  if (sent.uAlphaRef != m_serials.uAlphaRef) {
    sent.uAlphaRef = m_serials.uAlphaRef;
    if (p.uAlphaRef >= 0) {
      glUniform1f(p.uAlphaRef, (float)(m_renderStates[D3DRS_ALPHAREF] & 0xFF));
      bytes += 4;
    }
  }
}

}  // namespace qvd3d
