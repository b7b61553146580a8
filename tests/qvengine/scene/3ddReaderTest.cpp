// The 3dd chunk reader: what it hands on from a sound file, and how it stops,
// naming the offset, on a damaged one without reading outside the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qvengine/scene/3ddReader.h"
#include "tools/qv3dd/3ddWriter.h"

using namespace qvengine;
using qv3dd::C3ddWriter;

namespace {

// Records what the reader hands on, one line per call.
class CRecorder : public I3ddHandler {
 public:
  // Each handler call appends one line, so the test can compare both the order and the arguments
  // the reader passes on.
  std::vector<std::string> lines;
  // Holds a copy of the last vertex list received, so the unpacked values can be checked after
  // Read returns.
  std::vector<D3DXVECTOR3> positions;
  int OnSceneInfo(int32_t start, int32_t end) override {
    return Add("info " + std::to_string(start) + " " + std::to_string(end));
  }
  int OnUnknownChunk(uint16_t id, uint32_t length) override {
    return Add("unknown " + std::to_string(id) + " " + std::to_string(length));
  }
  int OnHidden(uint8_t hidden) override { return Add("hidden " + std::to_string(hidden)); }
  int OnObjectName(const std::string& name) override { return Add("name " + name); }
  int OnMeshBegin() override { return Add("mesh"); }
  int OnMeshEnd() override { return Add("mesh end"); }
  int OnVertices(std::vector<D3DXVECTOR3>& p) override {
    positions = p;
    return Add("vertices " + std::to_string(p.size()));
  }
  int OnFaces(std::vector<_s3ddFace>& f) override { return Add("faces " + std::to_string(f.size())); }
  int OnMap(const _s3ddMap& map) override { return Add("map " + std::to_string(map.ucKind) + " " + map.strPath); }
  int OnKeys(e3ddTrack track, bool target, uint32_t kind, const std::vector<_s3ddKey>& keys) override {
    return Add("keys " + std::to_string(track) + (target ? " target " : " ") + KeyKindName(kind) + " " +
               std::to_string(keys.size()));
  }

 private:
  // Always returns 0, which lets the reader carry on; a non-zero return stops it, as the
  // handler-stop test shows.
  int Add(const std::string& line) {
    lines.push_back(line);
    return 0;
  }
};

// A whole file: CHUNK_ROOT around what `body` writes.
std::vector<unsigned char> File(const std::function<void(C3ddWriter&)>& body) {
  C3ddWriter w;
  // Every file built here is one CHUNK_ROOT whose length covers the whole buffer, which is what
  // Read insists on; a root around one empty group comes to 12 bytes, 6 for each header.
  w.Begin(CHUNK_ROOT);
  body(w);
  w.End();
  return w.Data();
}

// Writes a count, then n position triples with vertex i at (i, 0, 0), so tests can build meshes of
// any size.
void Vertices(C3ddWriter& w, int n) {
  w.Begin(CHUNK_VERTICES);
  w.U32(n);
  for (int i = 0; i < n; ++i) w.F32(static_cast<float>(i)), w.F32(0), w.F32(0);
  w.End();
}

void Faces(C3ddWriter& w, uint32_t a, uint32_t b, uint32_t c) {
  // One face: its three vertex indices, then a trailing zero field.
  w.Begin(CHUNK_FACES), w.U32(1), w.U32(a), w.U32(b), w.U32(c), w.U32(0), w.End();
}

}  // namespace

TEST(C3ddReader, HandsOnASoundFileInFileOrder) {
  std::vector<unsigned char> file = File([](C3ddWriter& w) {
    // These two take 10 and 7 bytes whatever their length fields say.
    w.U16(CHUNK_SKIP_WORD), w.U32(99), w.U32(0);
    w.U16(CHUNK_OBJECT_HIDDEN), w.U32(50), w.U8(1);
    // Start frame 100 and end frame 2100 reach OnSceneInfo; the two trailing U16 fields are read
    // but not passed on.
    w.Begin(CHUNK_SCENE_INFO), w.I32(100), w.I32(2100), w.U16(0), w.U16(0), w.End();
    // Empty chunks of these kinds read nothing.
    w.Begin(CHUNK_MATERIAL_LIST), w.End();
    // The empty map yields no "map" line, and the empty material list yields nothing either.
    w.Begin(CHUNK_MAP), w.End();
    // An unknown chunk is skipped whole.
    w.Begin(0x1117), w.Zeros(14), w.End();
    // The material's own name is not passed on; only the map inside it reaches the handler.
    w.Begin(CHUNK_MATERIAL), w.Str("wood");
    // The map path is passed on exactly as stored, backslashes included, and MAP_DIFFUSE shows up
    // as kind 1.
    w.Begin(CHUNK_MAP), w.U8(MAP_DIFFUSE), w.Str(""), w.Str(""), w.Zeros(8), w.Str("C:\\tex\\wood.jpg"), w.U8(0);
    w.F32(0), w.F32(0), w.F32(1), w.F32(1), w.Zeros(28), w.End();
    w.End();
    w.Begin(CHUNK_OBJECT), w.Str("box");
    w.Begin(CHUNK_MESH);
    w.Begin(CHUNK_PACKED_VERTICES), w.U32(1), w.F32(-1), w.F32(0), w.F32(0), w.F32(2.0f / 255), w.F32(0), w.F32(0);
    w.U8(255), w.U8(0), w.U8(0), w.End();
    Faces(w, 0, 0, 0);
    // Keys inside CHUNK_TARGET_GROUP are reported with target set, which is the " target " in the
    // expected line.
    w.Begin(CHUNK_TARGET_GROUP), w.Begin(CHUNK_POSITION_KEYS), w.I32(1), w.U32(KEY_LINEAR_POSITION), w.I32(0);
    w.F32(1), w.F32(2), w.F32(3), w.End(), w.End();
    // A rotation track with no keys carries no kind field, yet the handler is still called with 0
    // keys.
    w.Begin(CHUNK_ROTATION_KEYS), w.I32(0), w.End();
    // Closing the mesh produces "mesh end" after both key tracks, so key chunks nested in a mesh
    // are reported before it.
    w.End();
    w.End();
  });
  CRecorder recorder;
  C3ddReader reader;
  ASSERT_EQ(reader.Read(file.data(), file.size(), recorder), 0) << reader.Error().strMessage;
  EXPECT_THAT(recorder.lines,
              ::testing::ElementsAre("hidden 1", "info 100 2100", "unknown 4375 20", "map 1 C:\\tex\\wood.jpg",
                                     "name box", "mesh", "vertices 1", "faces 1", "keys 0 target KEY_LINEAR_POSITION 1",
                                     "keys 1 unknown 0", "mesh end"));
  EXPECT_NEAR(recorder.positions[0].x, 1.0f, 1e-6f);
}

TEST(C3ddFormat, ConvertsColoursMatricesAndMapPaths) {
  // Bytes come out alpha, red, green, blue; 0.5 becomes 0x7F, so 127.5 is truncated rather than
  // rounded up.
  EXPECT_EQ(Pack3ddColor(1.0f, 0.5f, 0.0f), 0xFFFF7F00u);
  // Values outside 0..1 are held to it instead of spilling into the next byte.
  EXPECT_EQ(Pack3ddColor(2.0f, -1.0f, 1e30f), 0xFFFF00FFu);
  // Everything up to the last backslash is dropped, while forward slashes are kept as they are.
  EXPECT_EQ(Map3ddFileName("C:\\tex\\wood.jpg"), "wood.jpg");
  EXPECT_EQ(Map3ddFileName("tex/wood.jpg"), "tex/wood.jpg");
  const float record[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The 12 values fill the first three columns row by row (_21 = 4, _43 = 12), and the fourth
  // column is set to 0, 0, 0, 1.
  D3DXMATRIX m = Make3ddMatrix(record);
  EXPECT_EQ(m._21, 4);
  EXPECT_EQ(m._43, 12);
  EXPECT_EQ(m._14, 0);
  EXPECT_EQ(m._44, 1);
}

// Each damaged file stops the reader with a message naming the fault's offset.
TEST(C3ddReader, StopsAtEachFaultNamingItsOffset) {
  struct SCase {
    const char* what;
    std::function<void(C3ddWriter&)> body;
    const char* message;
  };
  // File wraps each body in a root, so every fault sits at least one level deep and after offset
  // 6.
  const SCase cases[] = {
      {"child longer than its parent", [](C3ddWriter& w) { w.U16(CHUNK_GROUP), w.U32(1000); },
       "has length 1000, past the end of its parent"},
      {"length shorter than a header", [](C3ddWriter& w) { w.U16(0x7777), w.U32(0); }, "less than its header"},
      {"count larger than the chunk",
       [](C3ddWriter& w) { w.Begin(CHUNK_MESH), w.Begin(CHUNK_VERTICES), w.U32(1000000000), w.End(), w.End(); },
       "announces 1000000000 vertices"},
      {"string without its end", [](C3ddWriter& w) { w.Begin(CHUNK_OBJECT), w.U8('a'), w.U8('b'), w.End(); },
       "has no end"},
      {"face index past the vertices",
       [](C3ddWriter& w) { w.Begin(CHUNK_MESH), Vertices(w, 3), Faces(w, 0, 1, 3), w.End(); },
       "uses vertex 3 but the mesh has 3 vertices"},
      {"vertices replaced by fewer after the faces",
       [](C3ddWriter& w) { w.Begin(CHUNK_MESH), Vertices(w, 3), Faces(w, 0, 1, 2), Vertices(w, 2), w.End(); },
       "uses vertex 2 but the mesh has 2 vertices"},
      {"texture-coordinate index past the list",
       [](C3ddWriter& w) {
         // One texture coordinate is declared, so face index 5 is out of range.
         w.Begin(CHUNK_MESH), Vertices(w, 3), w.Begin(CHUNK_TEXCOORDS), w.I32(1), w.F32(0), w.F32(0), w.End();
         Faces(w, 0, 1, 2);
         w.Begin(CHUNK_FACE_TEXCOORD_INDICES), w.U32(0), w.U32(0), w.U32(5), w.End(), w.End();
       },
       "uses texture coordinate 5 but the mesh has 1"},
      {"key kind of another track",
       [](C3ddWriter& w) { w.Begin(CHUNK_POSITION_KEYS), w.I32(1), w.U32(KEY_LINEAR_ROTATION), w.Zeros(20), w.End(); },
       "do not belong in a position track"},
      {"fields shorter than the length", [](C3ddWriter& w) { w.Begin(CHUNK_MESH_MATRIX), w.Zeros(52), w.End(); },
       "has length 58 but its fields take 54 bytes"},
      {"negative texture-coordinate count",
       [](C3ddWriter& w) { w.Begin(CHUNK_MESH), w.Begin(CHUNK_TEXCOORDS), w.I32(-1), w.End(), w.End(); },
       "negative count"},
      {"skin longer than its chunk",
       [](C3ddWriter& w) { w.Begin(CHUNK_MESH), Vertices(w, 1), w.Begin(CHUNK_SKIN), w.U8(3), w.End(), w.End(); },
       "announces 3 influences"},
      {"nesting that would run the stack out",
       [](C3ddWriter& w) {
         // 100 levels of nesting go past the limit of 64 that the message names.
         for (int i = 0; i < 100; ++i) w.Begin(CHUNK_GROUP);
         for (int i = 0; i < 100; ++i) w.End();
       },
       "nested deeper than 64"},
  };
  for (const SCase& c : cases) {
    std::vector<unsigned char> file = File(c.body);
    CRecorder recorder;
    C3ddReader reader;
    EXPECT_EQ(reader.Read(file.data(), file.size(), recorder), -1) << c.what;
    EXPECT_THAT(reader.Error().strMessage, ::testing::HasSubstr(c.message)) << c.what;
    EXPECT_THAT(reader.Error().strMessage, ::testing::HasSubstr("offset")) << c.what;
    // Besides naming the offset in its message, the reader must report an offset that lies inside
    // the file.
    EXPECT_LT(reader.Error().uiOffset, file.size()) << c.what;
  }
}

TEST(C3ddReader, RefusesFilesThatAreNotOneRootCoveringThemAll) {
  CRecorder recorder;
  C3ddReader reader;
  std::vector<unsigned char> file = File([](C3ddWriter& w) { w.Begin(CHUNK_GROUP), w.End(); });
  // The extra trailing byte leaves the root's length one short of the file's size.
  file.push_back(0);
  EXPECT_EQ(reader.Read(file.data(), file.size(), recorder), -1);
  EXPECT_THAT(reader.Error().strMessage, ::testing::HasSubstr("has length 12 but the file holds 13 bytes"));
  // Changing the first byte of the root id means the id no longer names a root; the same reader
  // and recorder are reused, so each Read starts fresh.
  file[0] = 5;
  EXPECT_EQ(reader.Read(file.data(), file.size(), recorder), -1);
  EXPECT_THAT(reader.Error().strMessage, ::testing::HasSubstr("not a 3dd file"));
  // Three bytes are too few to hold even a 6-byte chunk header.
  EXPECT_EQ(reader.Read(file.data(), 3, recorder), -1);
}

TEST(C3ddReader, ReportsAMeshChunkOutsideAMeshByItsId) {
  std::vector<unsigned char> file = File([](C3ddWriter& w) { Vertices(w, 1); });
  CRecorder recorder;
  C3ddReader reader;
  EXPECT_EQ(reader.Read(file.data(), file.size(), recorder), -1);
  EXPECT_TRUE(reader.Error().bNeedsMesh);
  EXPECT_EQ(reader.Error().usChunk, CHUNK_VERTICES);
  // Offset 6 is just past the root header, where the stray vertex chunk begins.
  EXPECT_EQ(reader.Error().uiOffset, 6u);
}

// A handler that stops the reader is not overruled by it.
TEST(C3ddReader, StopsWhenTheHandlerSaysSo) {
  struct CStopper : CRecorder {
    // Returns 1 without calling Add, so the recorder lines stay empty; the hidden chunk that
    // follows is never reached.
    int OnObjectName(const std::string&) override { return 1; }
  } stopper;
  std::vector<unsigned char> file = File([](C3ddWriter& w) {
    w.Begin(CHUNK_OBJECT), w.Str("a"), w.End();
    w.Begin(CHUNK_OBJECT_HIDDEN), w.U8(1), w.End();
  });
  C3ddReader reader;
  EXPECT_EQ(reader.Read(file.data(), file.size(), stopper), -1);
  // bHandler marks a stop requested by the handler, as opposed to a damaged file.
  EXPECT_TRUE(reader.Error().bHandler);
  EXPECT_TRUE(stopper.lines.empty());
}
