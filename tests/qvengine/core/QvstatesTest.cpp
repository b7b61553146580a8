// The render-state cache: what reaches the device, and when, seen by a
// listener that the device tells of every state-setting call.
#include <cstring>
#include <tuple>

#include "tests/qvengine/CoreFixture.h"

using namespace qvcore;
using namespace qvcommon;
using namespace qvtest;

namespace {

// Records every state-setting call the device reports. Render, stage and sampler states become
// (kind, stage, state, value) tuples with kinds 'R', 'T' and 'S', and stage 0 for render states.
// Stream bindings are kept as (stream, stride), and index-buffer and texture bindings are only
// counted.
struct Recorder : IQVDeviceListener {
  using Call = std::tuple<char, DWORD, DWORD, DWORD>;  // kind, stage, state, value
  std::vector<Call> calls;
  std::vector<std::pair<UINT, UINT>> streams;  // stream, stride
  int indices = 0;
  int textures = 0;

  void OnSetRenderState(D3DRENDERSTATETYPE state, DWORD value) override { calls.emplace_back('R', 0, state, value); }
  void OnSetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    calls.emplace_back('T', stage, type, value);
  }
  void OnSetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
    calls.emplace_back('S', sampler, type, value);
  }
  void OnSetStreamSource(UINT stream, IDirect3DVertexBuffer9*, UINT, UINT stride) override {
    streams.emplace_back(stream, stride);
  }
  void OnSetIndices(IDirect3DIndexBuffer9*) override { ++indices; }
  void OnSetTexture(DWORD, IDirect3DBaseTexture9*) override { ++textures; }

  // Counts the recorded calls that match kind, stage and state, whatever value they sent.
  int Count(char kind, DWORD stage, DWORD state) const {
    int n = 0;
    for (const Call& c : calls)
      if (std::get<0>(c) == kind && std::get<1>(c) == stage && std::get<2>(c) == state) ++n;
    return n;
  }
  // Empties every record, so a test can count only the calls made after this point.
  void Clear() {
    calls.clear();
    streams.clear();
    indices = textures = 0;
  }
};

// Starts a 64x64 core itself and attaches the recorder only after it, so calls made inside
// QVInitCore are not recorded. TearDown detaches the recorder only when a device exists, in case
// the start failed.
class StateCache : public CoreTest {
 protected:
  bool StartCore() const override { return false; }

  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_EQ(QVInitCore(nullptr, 64, 64, false), 0);
    Device()->QVSetListener(&m_rec);
  }
  void TearDown() override {
    if (Device()) Device()->QVSetListener(nullptr);
    CoreTest::TearDown();
  }

  // The tests below expect pending cached states to reach the device at a draw, so this draw is
  // what flushes them.
  void Draw() {
    UseVertexColour();
    DrawQuad(0, 0, 8, 8, 0xFFFFFFFF);
  }

  // Reads the device's own stage value; the preset value comes back if the call writes nothing.
  DWORD DeviceStage(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    DWORD value = 0xDEADBEEF;
    Device()->GetTextureStageState(stage, type, &value);
    return value;
  }

  Recorder m_rec;
};

// Only the non-zero stage-0 defaults are sent, once each; the zero-valued ones are held back, so
// the device keeps its own values.
TEST_F(StateCache, ZeroValuedStageDefaultsNeverReachTheDevice) {
  QVSetDefaultStates();
  EXPECT_EQ(m_rec.Count('T', 0, D3DTSS_COLOROP), 1);
  EXPECT_EQ(m_rec.Count('T', 0, D3DTSS_COLORARG1), 1);
  EXPECT_EQ(m_rec.Count('T', 0, D3DTSS_ALPHAOP), 1);
  for (D3DTEXTURESTAGESTATETYPE zero :
       {D3DTSS_COLORARG2, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS})
    EXPECT_EQ(m_rec.Count('T', 0, zero), 0) << zero;
  // So stage 0 keeps taking its alpha from the texture.
  EXPECT_EQ(DeviceStage(0, D3DTSS_ALPHAARG1), static_cast<DWORD>(D3DTA_TEXTURE));
  // Render states start unknown: each is sent, whatever its value.
  EXPECT_EQ(m_rec.Count('R', 0, D3DRS_ALPHABLENDENABLE), 1);
  // Depth enable and the sampler mip filter are likewise sent once each by QVSetDefaultStates.
  EXPECT_EQ(m_rec.Count('R', 0, D3DRS_ZENABLE), 1);
  EXPECT_EQ(m_rec.Count('S', 0, D3DSAMP_MIPFILTER), 1);
}

// Setting 0 on a fresh cache sends nothing, so the device keeps 1 for stage 1. After 3 is set and
// drawn, setting 0 again is a change and is sent, giving two calls and a device value of 0.
TEST_F(StateCache, ZeroIsSentOnceTheCacheHeldAnotherValue) {
  QVSetTextureState(1, D3DTSS_TEXCOORDINDEX, 0);
  Draw();
  EXPECT_EQ(m_rec.Count('T', 1, D3DTSS_TEXCOORDINDEX), 0);
  EXPECT_EQ(DeviceStage(1, D3DTSS_TEXCOORDINDEX), 1u);

  QVSetTextureState(1, D3DTSS_TEXCOORDINDEX, 3);
  Draw();
  QVSetTextureState(1, D3DTSS_TEXCOORDINDEX, 0);
  Draw();
  EXPECT_EQ(m_rec.Count('T', 1, D3DTSS_TEXCOORDINDEX), 2);
  EXPECT_EQ(DeviceStage(1, D3DTSS_TEXCOORDINDEX), 0u);
}

// QVSetTextureStateSent pushes ALPHAARG1 at the next draw even straight after the defaults, so
// D3DTA_DIFFUSE reaches the device once.
TEST_F(StateCache, AZeroThatMustBeSentReachesTheDeviceRightAfterStartUp) {
  QVSetDefaultStates();
  m_rec.Clear();
  QVSetTextureStateSent(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  Draw();
  EXPECT_EQ(m_rec.Count('T', 0, D3DTSS_ALPHAARG1), 1);
  EXPECT_EQ(DeviceStage(0, D3DTSS_ALPHAARG1), static_cast<DWORD>(D3DTA_DIFFUSE));
  // Other values go through the cache as usual: an unchanged one is not sent.
  QVSetTextureStateSent(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Draw();
  EXPECT_EQ(m_rec.Count('T', 0, D3DTSS_COLORARG1), 0);
}

// Repeated sets before a draw send nothing; the draw sends one call. Solid then wireframe ends
// where the device already is, so no call follows. QVInitStates makes the cache forget the device,
// so the same wireframe is sent again, for two calls in all.
TEST_F(StateCache, OnlyDifferencesAreSentAndOnlyAtTheDraw) {
  QVSetDefaultStates();
  m_rec.Clear();
  QVSetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  QVSetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  EXPECT_EQ(m_rec.Count('R', 0, D3DRS_FILLMODE), 0) << "nothing before the draw";
  Draw();
  EXPECT_EQ(m_rec.Count('R', 0, D3DRS_FILLMODE), 1);

  QVSetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  QVSetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);  // back to what the device has
  Draw();
  EXPECT_EQ(m_rec.Count('R', 0, D3DRS_FILLMODE), 1);

  QVInitStates();  // forgets what the device has
  QVSetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  Draw();
  EXPECT_EQ(m_rec.Count('R', 0, D3DRS_FILLMODE), 2);
}

// The target is made with false, true. Its next draw sends ZENABLE FALSE, and the draw after
// returning to the back buffer sends TRUE, in that order.
TEST_F(StateCache, DepthFollowsTheTargetAtTheNextDraw) {
  QVSetDefaultStates();
  int noDepth = QVCreateRenderTarget(16, 16, false, true);
  m_rec.Clear();
  QVSetRenderTarget(noDepth, false);
  Draw();
  QVSetRenderTarget(0, false);
  Draw();
  std::vector<DWORD> sent;
  for (const auto& c : m_rec.calls)
    if (std::get<0>(c) == 'R' && std::get<2>(c) == D3DRS_ZENABLE) sent.push_back(std::get<3>(c));
  EXPECT_EQ(sent, (std::vector<DWORD>{D3DZB_FALSE, D3DZB_TRUE}));
}

// The buffers hold one 8x8 quad as two triangles (0,1,2 and 1,3,2). Two indexed draws bind the
// stream and the indices once each. After a user-memory draw the next indexed draw binds stream 0
// again with the ColorVertex stride.
TEST_F(StateCache, StreamsAreBoundOnChangeAndAgainAfterUserMemoryDraws) {
  QVSetDefaultStates();
  IDirect3DVertexBuffer9* vb =
      QVCreateVertexBuffer(4 * sizeof(ColorVertex), D3DUSAGE_WRITEONLY, kColorFVF, D3DPOOL_MANAGED);
  IDirect3DIndexBuffer9* ib =
      QVCreateIndexBuffer(6 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED);
  ASSERT_TRUE(vb && ib);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
  const ColorVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF},
                            {8, 0, 0.5f, 1, 0xFFFFFFFF},
                            {0, 8, 0.5f, 1, 0xFFFFFFFF},
                            {8, 8, 0.5f, 1, 0xFFFFFFFF}};
  std::memcpy(data, v, sizeof(v));
  vb->Unlock();
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), S_OK);
  const WORD idx[6] = {0, 1, 2, 1, 3, 2};
  std::memcpy(data, idx, sizeof(idx));
  ib->Unlock();

  m_rec.Clear();
  QVSetFVF(kColorFVF);
  QVSetVertexBuffer(0, vb, sizeof(ColorVertex));
  QVSetIndexBuffer(ib, 0);
  EXPECT_EQ(QVDrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), S_OK);
  EXPECT_EQ(QVDrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), S_OK);
  EXPECT_EQ(m_rec.streams.size(), 1u);
  EXPECT_EQ(m_rec.indices, 1);

  Draw();  // from user memory: the device lets go of stream 0
  m_rec.Clear();
  EXPECT_EQ(QVDrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), S_OK);
  ASSERT_EQ(m_rec.streams.size(), 1u);
  EXPECT_EQ(m_rec.streams[0], (std::pair<UINT, UINT>{0, sizeof(ColorVertex)}));
  // Null bindings are pushed with QVUpdateStates before the buffers are released.
  QVSetVertexBuffer(0, nullptr, 0);
  QVSetIndexBuffer(nullptr, 0);
  QVUpdateStates();
  vb->Release();
  ib->Release();
}

}  // namespace
