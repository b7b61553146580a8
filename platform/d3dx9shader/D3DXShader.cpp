// D3DX's assembling entry points and its buffer object over the vs_1_1
// assembler.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/d3dx9shader/ShaderAssembler.h"
#include "platform/d3dx9shader/d3dx9shader.h"

namespace {

// Reference-counted byte buffer returned by the assembling functions; it starts with one reference
// held by whoever created it, and the Release that brings the count to zero deletes the object.
class CD3DXBuffer : public ID3DXBuffer {
 public:
  // The vector zero-fills uSize bytes; a size of zero gives an empty buffer whose data pointer may
  // be null.
  explicit CD3DXBuffer(DWORD uSize) : m_bytes(uSize) {}
  ULONG AddRef() override { return ++m_uRefs; }
  ULONG Release() override {
    ULONG uLeft = --m_uRefs;
    if (uLeft == 0) delete this;
    return uLeft;
  }
  LPVOID GetBufferPointer() override { return m_bytes.data(); }
  DWORD GetBufferSize() override { return (DWORD)m_bytes.size(); }

 private:
  std::vector<unsigned char> m_bytes;
  ULONG m_uRefs = 1;
};

// Creates a buffer of uSize bytes in *ppBuffer and copies pData into it; a null ppBuffer means the
// caller wants no output, which counts as success. A zero size skips the copy, so pData may then
// be null.
HRESULT BufferOf(const void* pData, size_t uSize, LPD3DXBUFFER* ppBuffer) {
  if (!ppBuffer) return S_OK;
  HRESULT hr = D3DXCreateBuffer((DWORD)uSize, ppBuffer);
  if (SUCCEEDED(hr) && uSize) std::memcpy((*ppBuffer)->GetBufferPointer(), pData, uSize);
  return hr;
}

// Shared by the memory and file entry points: both outputs are cleared first so every failure
// leaves them null. On failure the error text goes to ppErrorMsgs with its terminating zero (size
// + 1) and D3DXERR_INVALIDDATA is returned; on success the tokens go to ppShader.
HRESULT Assemble(const std::string& name, const char* pSource, size_t uLength, const D3DXMACRO* pDefines,
                 LPD3DXINCLUDE pInclude, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs) {
  if (ppShader) *ppShader = nullptr;
  if (ppErrorMsgs) *ppErrorMsgs = nullptr;
  // Asking only for error messages is refused before any assembling is done.
  if (!ppShader) return D3DERR_INVALIDCALL;
  (void)pInclude;  // #include is refused by the assembler itself
  qvd3dx::CShaderAssembler assembler(name);
  if (!assembler.Assemble(pSource, uLength, pDefines)) {
    const std::string& text = assembler.Errors();
    BufferOf(text.c_str(), text.size() + 1, ppErrorMsgs);
    return D3DXERR_INVALIDDATA;
  }
  const std::vector<DWORD>& tokens = assembler.Tokens();
  // Four bytes per token; 10 tokens give a 40-byte buffer.
  return BufferOf(tokens.data(), tokens.size() * sizeof(DWORD), ppShader);
}

}  // namespace

HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* ppBuffer) {
  if (!ppBuffer) return D3DERR_INVALIDCALL;
  *ppBuffer = new (std::nothrow) CD3DXBuffer(numBytes);
  // Allocation failure is reported as E_OUTOFMEMORY with *ppBuffer null, not by an exception,
  // because of nothrow.
  return *ppBuffer ? S_OK : E_OUTOFMEMORY;
}

HRESULT D3DXAssembleShader(LPCSTR pSrcData, UINT srcDataLen, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                           DWORD flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs) {
  (void)flags;  // debug and optimisation flags change nothing here
  // A null source is treated as empty text whatever length is passed, so assembling fails with the
  // missing-version message.
  if (!pSrcData) srcDataLen = 0;
  return Assemble("(memory)", pSrcData, srcDataLen, pDefines, pInclude, ppShader, ppErrorMsgs);
}

namespace {

// Only a regular file is read: opening a FIFO would wait for a writer, and
// no signal ends that wait.
FILE* OpenRegularFile(const char* pcPath) {
  // O_NONBLOCK lets open return at once even on a FIFO; blocking reads are restored only after
  // fstat has shown a regular file.
  const int fd = open(pcPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  FILE* pFile = nullptr;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
    pFile = fdopen(fd, "rb");
  // Any failed step (fstat, not a regular file, fcntl, fdopen) closes the descriptor here; on
  // success the FILE owns it.
  if (!pFile) close(fd);
  return pFile;
}

}  // namespace

HRESULT D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD flags,
                                    LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs) {
  (void)flags;
  if (ppShader) *ppShader = nullptr;
  if (ppErrorMsgs) *ppErrorMsgs = nullptr;
  if (!pSrcFile) return D3DERR_INVALIDCALL;
  std::string source;
  FILE* pFile = OpenRegularFile(pSrcFile);
  if (pFile) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pFile)) > 0) source.append(buf, n);
    bool bError = std::ferror(pFile) != 0;
    std::fclose(pFile);
    // A read error after partial data is reported as if the file could not be opened; pFile is
    // already closed and is kept non-null only as a success flag.
    if (bError) pFile = nullptr;
  }
  if (!pFile) {
    std::string text = std::string(pSrcFile) + "(0): error: cannot open the file\n";
    BufferOf(text.c_str(), text.size() + 1, ppErrorMsgs);
    return D3DXERR_INVALIDDATA;
  }
  // The path becomes the source name, so errors read "path(line): error: ...".
  return Assemble(pSrcFile, source.data(), source.size(), pDefines, pInclude, ppShader, ppErrorMsgs);
}
