// Modules through libopenmpt.
#include "platform/bass/ModuleDecoder.h"

#include "platform/bass/Codecs.h"

#include <cmath>
#include <vector>

namespace qvbass {

namespace {
// A seek renders at most this far past the row it lands on (a looping module
// can be asked for any second), so that a wild position cannot stall the
// caller for minutes.
constexpr uint64_t kMaxRenderAhead = 600ull * kOutputRate;
}  // namespace

std::unique_ptr<CModuleDecoder> CModuleDecoder::Create(const void* pData, size_t size, bool bLoop) {
  const SOpenmpt* mpt = Openmpt();
  if (!mpt) return nullptr;
  openmpt_module* pModule =
      mpt->openmpt_module_create_from_memory2(pData, size, mpt->openmpt_log_func_silent, nullptr,
                                              mpt->openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
  if (!pModule) return nullptr;
  mpt->openmpt_module_set_repeat_count(pModule, bLoop ? -1 : 0);
  return std::unique_ptr<CModuleDecoder>(new CModuleDecoder(pModule));
}

CModuleDecoder::~CModuleDecoder() { Openmpt()->openmpt_module_destroy(m_pModule); }

size_t CModuleDecoder::Read(float* out, size_t frames) {
  return Openmpt()->openmpt_module_read_interleaved_float_stereo(m_pModule, kOutputRate, frames, out);
}

bool CModuleDecoder::Seek(uint64_t frame) {
  const double target = static_cast<double>(frame) / kOutputRate;
  // libopenmpt lands on the start of a row, which may lie after the target;
  // step back until it lies before, then render the rest of the way.
  double landed = Openmpt()->openmpt_module_set_position_seconds(m_pModule, target);
  for (double back = 1.0; landed > target; back *= 2.0) {
    const double ask = target - back > 0.0 ? target - back : 0.0;
    landed = Openmpt()->openmpt_module_set_position_seconds(m_pModule, ask);
    if (ask == 0.0) break;
  }
  const auto landedFrame = static_cast<uint64_t>(std::llround(landed * kOutputRate));
  if (landedFrame > frame || frame - landedFrame > kMaxRenderAhead) return false;
  return RenderAhead(frame - landedFrame);
}

uint64_t CModuleDecoder::Length() const {
  const double seconds = Openmpt()->openmpt_module_get_duration_seconds(m_pModule);
  return seconds > 0.0 ? static_cast<uint64_t>(std::llround(seconds * kOutputRate)) : 0;
}

int64_t CModuleDecoder::SeekOrderRow(int order, int row) {
  if (order < 0 || order >= Openmpt()->openmpt_module_get_num_orders(m_pModule)) return -1;
  const double landed = Openmpt()->openmpt_module_set_position_order_row(m_pModule, order, row);
  return std::llround(landed * kOutputRate);
}

bool CModuleDecoder::RenderAhead(uint64_t frames) {
  std::vector<float> scratch(2 * 4096);
  while (frames > 0) {
    const size_t want = frames < 4096 ? static_cast<size_t>(frames) : 4096;
    const size_t got = Read(scratch.data(), want);
    if (got == 0) return false;
    frames -= got;
  }
  return true;
}

}  // namespace qvbass
