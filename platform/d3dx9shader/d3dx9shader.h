// The D3DX shader assembler: vertex shaders written in vs_1_1 assembly,
// from a file or from memory, become the token stream that
// IDirect3DDevice9::CreateVertexShader takes.
//
// The source may use #define (and macros handed in as D3DXMACRO records);
// other preprocessor directives and include files are not offered. A
// failure gives D3DXERR_INVALIDDATA and, in *ppErrorMsgs, one line per
// error: "<file>(<line>): error: <what>".
#pragma once

#include "platform/d3d9/d3d9.h"

// The same definitions as the image helpers' header, so that both can be
// included.
#define MAKE_DDHRESULT(code) MAKE_HRESULT(1, 0x876, code)
#define D3DXERR_INVALIDDATA MAKE_DDHRESULT(2905)

// A block of bytes handed out by D3DX: the tokens, or the error text with
// its terminating zero.
struct ID3DXBuffer : IUnknown {
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// A macro of the preprocessor; a list ends with a record whose Name is null.
typedef struct _D3DXMACRO {
  LPCSTR Name;
  LPCSTR Definition;
} D3DXMACRO;

// Include handlers are not offered: callers pass null.
struct ID3DXInclude;
typedef ID3DXInclude* LPD3DXINCLUDE;

HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* ppBuffer);

HRESULT D3DXAssembleShader(LPCSTR pSrcData, UINT srcDataLen, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                           DWORD flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs);

// Reads the file from the working directory; a file that cannot be read
// gives D3DXERR_INVALIDDATA with a line that says so.
HRESULT D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD flags,
                                    LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs);
