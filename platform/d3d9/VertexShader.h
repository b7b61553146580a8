// A vertex shader of the device: its checked and decoded code, and the GL
// programs linked from it, one per set of pixel-stage states it is drawn
// with.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/FixedFunction.h"
#include "platform/d3d9/Resources.h"
#include "platform/d3d9/VertexShaderCode.h"

namespace qvd3d {

class CDevice;

// A program of a vertex shader: the fixed-function record, whose key
// describes the pixel stages, plus the constant file and the serial of the
// constants it last received.
struct VSProgram : FFProgram {
  GLint uConstants = -1;
  UINT uConstantSerial = 0;
};

class CVertexShader : public CRefCounted<IDirect3DVertexShader9> {
 public:
  CVertexShader(CDevice* pDevice, CVertexShaderCode code);
  ~CVertexShader() override;
  HRESULT GetFunction(void* pData, UINT* pSizeOfData) override;
  const std::vector<DWORD>& Tokens() const { return m_code.Tokens(); }
  // The program for the pixel stages of key (a record built from zeroes),
  // linked on first use; null when GL refuses it.
  VSProgram* Program(const FFKey& key);

 private:
  CDevice* m_pDevice;
  CVertexShaderCode m_code;
  std::unordered_map<FFKey, std::unique_ptr<VSProgram>, FFKeyHash, FFKeyEqual> m_programs;
};

}  // namespace qvd3d
