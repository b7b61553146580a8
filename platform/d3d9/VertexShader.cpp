// Vertex shader objects: token access for GetFunction and the programs
// linked from the translated code, deleted with the shader.
#include "platform/d3d9/VertexShader.h"

#include <cstring>
#include <string>

#include "platform/d3d9/Device.h"

namespace qvd3d {

CVertexShader::CVertexShader(CDevice* pDevice, CVertexShaderCode code) : m_pDevice(pDevice), m_code(std::move(code)) {
  // The shader holds the device, whose context its programs are deleted in.
  m_pDevice->AddRef();
}

CVertexShader::~CVertexShader() {
  m_pDevice->MakeCurrent();
  m_pDevice->Forget(this);
  // The device's current program pointers may point into m_programs, so they are cleared and
  // marked dirty before these programs go.
  m_pDevice->ForgetShaderPrograms();
  // Entries whose link failed hold null and own no GL program.
  for (auto& entry : m_programs)
    if (entry.second) glDeleteProgram(entry.second->uProgram);
  m_pDevice->Release();
}

HRESULT CVertexShader::GetFunction(void* pData, UINT* pSizeOfData) {
  if (!pSizeOfData) return D3DERR_INVALIDCALL;
  const std::vector<DWORD>& tokens = m_code.Tokens();
  UINT uSize = (UINT)(tokens.size() * sizeof(DWORD));
  // A null pData asks only for the size in bytes; a smaller buffer gets D3DERR_MOREDATA.
  if (!pData) {
    *pSizeOfData = uSize;
    return D3D_OK;
  }
  if (*pSizeOfData < uSize) return D3DERR_MOREDATA;
  std::memcpy(pData, tokens.data(), uSize);
  return D3D_OK;
}

VSProgram* CVertexShader::Program(const FFKey& key) {
  auto it = m_programs.find(key);
  if (it != m_programs.end()) return it->second.get();
  auto program = std::make_unique<VSProgram>();
  program->key = key;
  program->uProgram = LinkProgram(m_code.Source(key), GenerateFragmentShader(key));
  if (!program->uProgram) {
    // A failed link is cached as null, so the same key does not retry the link on every draw.
    m_programs.emplace(key, nullptr);
    return nullptr;
  }
  GLuint p = program->uProgram;
  auto loc = [p](const char* pName) { return glGetUniformLocation(p, pName); };
  program->uViewport = loc("u_viewport");
  program->uTextureFactor = loc("u_textureFactor");
  program->uAlphaRef = loc("u_alphaRef");
  program->uConstants = loc("c");
  // Setting the sampler uniforms needs the program in use. Sampler i is fixed to texture unit i
  // once, at link time.
  glUseProgram(p);
  for (unsigned i = 0; i < 8; ++i) {
    GLint sampler = loc(("u_sampler" + std::to_string(i)).c_str());
    if (sampler >= 0) glUniform1i(sampler, (GLint)i);
  }
  VSProgram* pResult = program.get();
  m_programs.emplace(key, std::move(program));
  return pResult;
}

}  // namespace qvd3d
