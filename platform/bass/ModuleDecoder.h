// Modules through libopenmpt: MOD, S3M, XM, IT and the other tracker formats
// it reads, rendered at the output rate.
#pragma once

#include <memory>

#include "platform/bass/Decoder.h"

struct openmpt_module;

namespace qvbass {

class CModuleDecoder final : public IDecoder {
 public:
  // Null when libopenmpt does not take the data. The data must outlive the
  // decoder only while it is being created; libopenmpt copies what it needs.
  static std::unique_ptr<CModuleDecoder> Create(const void* pData, size_t size, bool bLoop);
  ~CModuleDecoder() override;

  size_t Read(float* out, size_t frames) override;
  // Exact to the frame: libopenmpt seeks to the start of a row, so this seeks
  // to a row at or before the frame and renders up to it.
  bool Seek(uint64_t frame) override;
  uint64_t Length() const override;
  // The start of a row of an order; the frame it lands on, or -1.
  int64_t SeekOrderRow(int order, int row);

 private:
  explicit CModuleDecoder(openmpt_module* pModule) : m_pModule(pModule) {}
  bool RenderAhead(uint64_t frames);

  openmpt_module* m_pModule;
};

}  // namespace qvbass
