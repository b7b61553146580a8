// qvmodel: builds the bundled demo's 3D scene from code and writes it as a
// glTF 2.0 file, the format qv3dd converts, so every vertex of the demo is our own.
//   qvmodel OUT.gltf   a torus turning and breathing on its own keys, four
//                      cubes circling it on a turning pivot, a bump-mapped
//                      tiled floor (its two maps written beside OUT.gltf), a
//                      figure walking round them on its bones, a camera flying
//                      round on its keys, a sun circling overhead and a
//                      sunset sky round everything
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/imagewrite/imagewrite.h"

namespace {

const double kPi = 3.14159265358979323846;

// One buffer for everything, with an accessor per array.
struct CModel {
  std::vector<unsigned char> m_vBuffer;
  std::ostringstream m_Views, m_Accessors;
  int m_iAccessors = 0;

  // Appends floats (or 16-bit indices) and returns the accessor's index.
  int Floats(const std::vector<float>& data, const char* type, int width, bool minMax = false) {
    Align();
    size_t offset = m_vBuffer.size();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
    m_vBuffer.insert(m_vBuffer.end(), p, p + data.size() * 4);
    std::string bounds;
    if (minMax) {
      std::vector<float> lo(width, 1e30f), hi(width, -1e30f);
      for (size_t i = 0; i < data.size(); ++i)
        lo[i % width] = std::min(lo[i % width], data[i]), hi[i % width] = std::max(hi[i % width], data[i]);
      bounds = ",\"min\":[" + Join(lo) + "],\"max\":[" + Join(hi) + "]";
    }
    return Add(offset, data.size() * 4, 5126, data.size() / width, type, bounds);
  }
  int Indices(const std::vector<uint16_t>& data) { return Shorts(data, "SCALAR", 1); }
  // Unsigned 16-bit values, `width` to an element (a skin's joint numbers).
  int Shorts(const std::vector<uint16_t>& data, const char* type, int width) {
    Align();
    size_t offset = m_vBuffer.size();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
    m_vBuffer.insert(m_vBuffer.end(), p, p + data.size() * 2);
    return Add(offset, data.size() * 2, 5123, data.size() / width, type, "");
  }

 private:
  void Align() {
    while (m_vBuffer.size() % 4) m_vBuffer.push_back(0);
  }
  static std::string Join(const std::vector<float>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + Num(v[i]);
    return s;
  }
  int Add(size_t offset, size_t length, int component, size_t count, const char* type, const std::string& bounds) {
    if (m_iAccessors) m_Views << ",", m_Accessors << ",";
    m_Views << "{\"buffer\":0,\"byteOffset\":" << offset << ",\"byteLength\":" << length << "}";
    m_Accessors << "{\"bufferView\":" << m_iAccessors << ",\"componentType\":" << component << ",\"count\":" << count
                << ",\"type\":\"" << type << "\"" << bounds << "}";
    return m_iAccessors++;
  }

 public:
  static std::string Num(double v) {
    char text[32];
    snprintf(text, sizeof text, "%.6g", std::fabs(v) < 1e-7 ? 0.0 : v);
    return text;
  }
};

struct SMesh {
  std::vector<float> positions, normals, colors, uvs;
  std::vector<uint16_t> indices;
  // Skinned meshes: four joints and four weights per vertex.
  std::vector<uint16_t> joints;
  std::vector<float> weights;
  void Vertex(double x, double y, double z, double nx, double ny, double nz, double u, double v) {
    for (double c : {x, y, z}) positions.push_back(static_cast<float>(c));
    for (double c : {nx, ny, nz}) normals.push_back(static_cast<float>(c));
    uvs.push_back(static_cast<float>(u)), uvs.push_back(static_cast<float>(v));
  }
};

// A torus round the y axis. The last ring and side repeat the first ones'
// places exactly (angles taken modulo the count), so the surface closes.
SMesh Torus(double major, double minor, int rings, int sides) {
  SMesh m;
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j <= sides; ++j) {
      double a = 2 * kPi * (i % rings) / rings, b = 2 * kPi * (j % sides) / sides;
      double nx = std::cos(a) * std::cos(b), ny = std::sin(b), nz = std::sin(a) * std::cos(b);
      m.Vertex(std::cos(a) * major + nx * minor, ny * minor, std::sin(a) * major + nz * minor, nx, ny, nz,
               2.0 * i / rings, 1.0 * j / sides);
    }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sides; ++j) {
      uint16_t a = static_cast<uint16_t>(i * (sides + 1) + j), b = static_cast<uint16_t>(a + sides + 1);
      // Counter-clockwise seen from outside.
      for (uint16_t k :
           {a, static_cast<uint16_t>(a + 1), b, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(b + 1)})
        m.indices.push_back(k);
    }
  return m;
}

// The sky: a sphere seen from inside, coloured like the demo's sunset
// backdrop: deep indigo overhead, violet lower down, a magenta and orange glow
// along the horizon, and below it the dark violet of the backdrop's ground.
// Vertex colours draw it unlit; its name keeps it from casting a shadow.
SMesh SkyDome(double radius, int slices, int stacks) {
  SMesh m;
  struct SStop {
    double height, r, g, b;
  };
  const SStop stops[] = {{-1.0, 0.05, 0.02, 0.12}, {-0.05, 0.12, 0.04, 0.22}, {0.0, 0.95, 0.45, 0.35},
                         {0.06, 0.75, 0.22, 0.55}, {0.3, 0.36, 0.12, 0.55},   {1.0, 0.10, 0.06, 0.32}};
  auto colour = [&](double h) {
    size_t k = 0;
    while (k + 2 < std::size(stops) && h > stops[k + 1].height) ++k;
    const SStop &lo = stops[k], &hi = stops[k + 1];
    const double t = std::clamp((h - lo.height) / (hi.height - lo.height), 0.0, 1.0);
    return std::array<double, 3>{lo.r + (hi.r - lo.r) * t, lo.g + (hi.g - lo.g) * t, lo.b + (hi.b - lo.b) * t};
  };
  for (int i = 0; i <= stacks; ++i) {
    const double phi = kPi * i / stacks - kPi / 2, y = std::sin(phi), r = std::cos(phi);
    for (int j = 0; j <= slices; ++j) {
      const double a = 2 * kPi * (j % slices) / slices, x = r * std::cos(a), z = r * std::sin(a);
      m.Vertex(x * radius, y * radius, z * radius, -x, -y, -z, 1.0 * j / slices, 1.0 * i / stacks);
      const std::array<double, 3> c = colour(y);
      for (double v : {c[0], c[1], c[2], 1.0}) m.colors.push_back(static_cast<float>(v));
    }
  }
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      uint16_t a = static_cast<uint16_t>(i * (slices + 1) + j), b = static_cast<uint16_t>(a + slices + 1);
      // Counter-clockwise seen from inside (a limb's tube turned inside out).
      for (uint16_t k :
           {a, static_cast<uint16_t>(a + 1), b, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(b + 1)})
        m.indices.push_back(k);
    }
  return m;
}

// An axis-aligned box of half size h, four vertices per face.
SMesh Box(double hx, double hy, double hz) {
  SMesh m;
  const int axes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
  const double h[3] = {hx, hy, hz};
  for (int f = 0; f < 6; ++f) {
    int n = axes[f][2], u = axes[f][0], v = axes[f][1];
    double s = f % 2 ? -1 : 1;
    uint16_t base = static_cast<uint16_t>(m.positions.size() / 3);
    for (int c = 0; c < 4; ++c) {
      double p[3], nrm[3] = {0, 0, 0};
      p[n] = s * h[n];
      p[u] = (c == 1 || c == 2 ? 1 : -1) * h[u];
      p[v] = (c >= 2 ? 1 : -1) * h[v] * s;
      nrm[n] = s;
      m.Vertex(p[0], p[1], p[2], nrm[0], nrm[1], nrm[2], c == 1 || c == 2 ? 1 : 0, c >= 2 ? 1 : 0);
    }
    // Faces counter-clockwise seen from outside: (u, v·s) runs counter-clockwise round +n·s.
    for (int k : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<uint16_t>(base + k));
  }
  return m;
}

// The walking figure's bones: where each joint sits in the figure's own space
// (feet on y = 0, facing +z) and which bone it hangs from.
struct SBone {
  const char* name;
  int parent;
  double x, y, z;
};
const SBone kBones[] = {{"Hips", -1, 0, 0.55, 0},        {"LeftThigh", 0, 0.1, 0.5, 0},   {"LeftShin", 1, 0.1, 0.26, 0},
                        {"RightThigh", 0, -0.1, 0.5, 0}, {"RightShin", 3, -0.1, 0.26, 0}, {"LeftArm", 0, 0.21, 0.93, 0},
                        {"RightArm", 0, -0.21, 0.93, 0}};
const int kBoneCount = static_cast<int>(sizeof(kBones) / sizeof(kBones[0]));

// A rounded limb round the y axis: an elliptic tube of half widths hx and hz
// through rings at `heights` (bottom to top), centred on (cx, cz), closed at
// each end by a dome `cap` high (a flat sole where cap is 0). `skin` gives each
// ring's two bones and the first one's weight, so a limb bends smoothly at its
// joints; a dome takes the skin of the ring it closes.
struct SRingSkin {
  int a, b;
  double wa;
};
const int kLimbSides = 16;
void SkinnedLimb(SMesh& m, double cx, double cz, double hx, double hz, const std::vector<double>& heights,
                 const std::vector<SRingSkin>& skin, double bottomCap, double topCap) {
  struct SRing {
    double y, scale, slope;  // height, width as a share of hx and hz, the normal's upward part
    SRingSkin skin;
  };
  std::vector<SRing> rings;
  const int kCapRings = 4;
  auto dome = [&](double y0, double cap, double sign, const SRingSkin& w, bool outward) {
    for (int k = 0; k < kCapRings; ++k) {
      const int step = outward ? k + 1 : kCapRings - k;  // 1..kCapRings away from the tube
      const double t = kPi / 2 * step / (kCapRings + 1);
      rings.push_back({y0 + sign * cap * std::sin(t), std::cos(t), sign * std::sin(t), w});
    }
  };
  if (bottomCap > 0) dome(heights.front(), bottomCap, -1, skin.front(), false);
  for (size_t r = 0; r < heights.size(); ++r) rings.push_back({heights[r], 1, 0, skin[r]});
  if (topCap > 0) dome(heights.back(), topCap, 1, skin.back(), true);
  auto vertex = [&](double x, double y, double z, double nx, double ny, double nz, const SRingSkin& w) {
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    m.Vertex(cx + x, y, cz + z, nx / len, ny / len, nz / len, 0.5 + x, y);
    for (int j : {w.a, w.b, 0, 0}) m.joints.push_back(static_cast<uint16_t>(j));
    for (double v : {w.wa, 1.0 - w.wa, 0.0, 0.0}) m.weights.push_back(static_cast<float>(v));
  };
  const uint16_t base = static_cast<uint16_t>(m.positions.size() / 3);
  for (const SRing& ring : rings)
    for (int j = 0; j <= kLimbSides; ++j) {
      const double a = 2 * kPi * (j % kLimbSides) / kLimbSides, c = std::cos(a), s = std::sin(a);
      // The ellipse's normal, tilted up or down on the domes.
      const double horizontal = std::sqrt(std::max(0.0, 1 - ring.slope * ring.slope));
      double nx = c / hx, nz = s / hz;
      const double nl = std::sqrt(nx * nx + nz * nz);
      vertex(c * hx * ring.scale, ring.y, s * hz * ring.scale, nx / nl * horizontal, ring.slope, nz / nl * horizontal,
             ring.skin);
    }
  for (size_t r = 0; r + 1 < rings.size(); ++r)
    for (int j = 0; j < kLimbSides; ++j) {
      const uint16_t a = static_cast<uint16_t>(base + r * (kLimbSides + 1) + j),
                     b = static_cast<uint16_t>(a + kLimbSides + 1);
      // Counter-clockwise seen from outside: the angle runs counter-clockwise seen from below.
      for (uint16_t k :
           {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(b + 1)})
        m.indices.push_back(k);
    }
  // Each end closes on a centre vertex: the dome's tip, or a flat sole.
  for (int end = 0; end < 2; ++end) {
    const SRing& ring = end ? rings.back() : rings.front();
    const double cap = end ? topCap : bottomCap, sign = end ? 1 : -1;
    const uint16_t first = static_cast<uint16_t>(base + (end ? rings.size() - 1 : 0) * (kLimbSides + 1));
    uint16_t flat = first;
    if (cap <= 0) {  // a flat end: the ring again with the end's normal
      flat = static_cast<uint16_t>(m.positions.size() / 3);
      for (int j = 0; j <= kLimbSides; ++j) {
        const double a = 2 * kPi * (j % kLimbSides) / kLimbSides;
        vertex(std::cos(a) * hx * ring.scale, ring.y, std::sin(a) * hz * ring.scale, 0, sign, 0, ring.skin);
      }
    }
    const uint16_t tip = static_cast<uint16_t>(m.positions.size() / 3);
    vertex(0, cap > 0 ? (end ? heights.back() + cap : heights.front() - cap) : ring.y, 0, 0, sign, 0, ring.skin);
    for (int j = 0; j < kLimbSides; ++j) {
      const uint16_t a = static_cast<uint16_t>(flat + j), b = static_cast<uint16_t>(a + 1);
      if (end)
        m.indices.insert(m.indices.end(), {a, tip, b});
      else
        m.indices.insert(m.indices.end(), {a, b, tip});
    }
  }
}

// The figure, about 1.15 tall: a torso and round head on the hips, legs that
// bend at hips and knees on flat soles, arms that swing from the shoulders.
SMesh Walker() {
  SMesh m;
  const SRingSkin hips{0, 0, 1};
  SkinnedLimb(m, 0, 0, 0.15, 0.09, {0.5, 0.62, 0.75, 0.88}, {hips, hips, hips, hips}, 0.04, 0.07);  // torso
  SkinnedLimb(m, 0, 0, 0.08, 0.085, {1.08}, {hips}, 0.08, 0.08);                                    // head
  for (int side = 0; side < 2; ++side) {
    const int thigh = 1 + 2 * side, shin = thigh + 1, arm = 5 + side;
    const double x = side ? -0.1 : 0.1, ax = side ? -0.21 : 0.21;
    SkinnedLimb(m, x, 0.02, 0.055, 0.065, {0.0, 0.13, 0.22, 0.26, 0.30, 0.38, 0.47},
                {{shin, shin, 1},
                 {shin, shin, 1},
                 {shin, shin, 1},
                 {thigh, shin, 0.5},
                 {thigh, thigh, 1},
                 {thigh, thigh, 1},
                 {0, thigh, 0.5}},
                0, 0.04);
    SkinnedLimb(m, ax, 0, 0.04, 0.042, {0.6, 0.7, 0.8, 0.88},
                {{arm, arm, 1}, {arm, arm, 1}, {arm, arm, 1}, {0, arm, 0.5}}, 0.04, 0.04);
  }
  return m;
}

// The inverse bind matrices (column-major): the bones stand at their joints
// without turning, so each is a translation back from its joint.
std::vector<float> WalkerInverseBinds() {
  std::vector<float> out;
  for (const SBone& b : kBones) {
    const double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -b.x, -b.y, -b.z, 1};
    for (double v : m) out.push_back(static_cast<float>(v));
  }
  return out;
}

// One step cycle every 0.8 s, twenty of them in the scene's 16 s: thighs swing
// against each other, a shin bends while its thigh swings back, the arms swing
// against the legs, the hips bob twice a cycle. Rotations are about x; a
// negative angle brings a foot forward (+z).
struct SWalkKeys {
  std::vector<float> times, hips;
  std::vector<float> turns[kBoneCount];
};
SWalkKeys WalkKeys() {
  SWalkKeys k;
  const double kCycle = 0.8;
  for (int i = 0; i <= 320; ++i) {
    const double t = 0.05 * i, w = 2 * kPi * t / kCycle;
    k.times.push_back(static_cast<float>(t));
    for (double v : {0.0, 0.55 + 0.02 * std::cos(2 * w), 0.0}) k.hips.push_back(static_cast<float>(v));
    const double angles[kBoneCount] = {0.05 * std::sin(2 * w),
                                       -0.45 * std::sin(w),
                                       0.7 * std::max(0.0, std::sin(w)),
                                       0.45 * std::sin(w),
                                       0.7 * std::max(0.0, -std::sin(w)),
                                       0.4 * std::sin(w),
                                       -0.4 * std::sin(w)};
    for (int b = 0; b < kBoneCount; ++b) {
      const double h = angles[b] / 2;
      for (double v : {std::sin(h), 0.0, 0.0, std::cos(h)}) k.turns[b].push_back(static_cast<float>(v));
    }
  }
  return k;
}

// The floor's maps: 8 x 8 tiles on 256 x 256 texels, each tile raised with a
// bevel down to the grooves between them. The normal map holds the surface's
// normal in the space of the texture (x along the columns, y down the rows,
// z out of the surface) as n / 2 + 1 / 2; the diffuse map a checker of two
// slate blues, darker in the grooves.
const int kMapSize = 256, kTile = 32, kBevel = 6;

double TileHeight(int x, int y) {
  x = (x % kMapSize + kMapSize) % kMapSize, y = (y % kMapSize + kMapSize) % kMapSize;
  int tx = x % kTile, ty = y % kTile;
  int edge = std::min({tx, ty, kTile - 1 - tx, kTile - 1 - ty});
  return std::min(edge, kBevel) / static_cast<double>(kBevel);
}

bool WriteFloorMaps(const std::string& dir) {
  std::vector<unsigned char> normals, diffuse;
  for (int y = 0; y < kMapSize; ++y)
    for (int x = 0; x < kMapSize; ++x) {
      // A bevel rises one height unit over kBevel texels: at 45 degrees.
      double dx = (TileHeight(x + 1, y) - TileHeight(x - 1, y)) * kBevel / 2;
      double dy = (TileHeight(x, y + 1) - TileHeight(x, y - 1)) * kBevel / 2;
      double n[3] = {-dx, -dy, 1}, length = std::sqrt(n[0] * n[0] + n[1] * n[1] + 1);
      for (double c : n) normals.push_back(static_cast<unsigned char>(std::lround((c / length * 0.5 + 0.5) * 255)));
      normals.push_back(255);
      double shade = ((x / kTile + y / kTile) % 2 ? 1.0 : 0.8) * (0.55 + 0.45 * TileHeight(x, y));
      for (double c : {0.55, 0.65, 0.9}) diffuse.push_back(static_cast<unsigned char>(std::lround(c * shade * 255)));
      diffuse.push_back(255);
    }
  return QVWritePNG((dir + "floor-normals.png").c_str(), kMapSize, kMapSize, normals.data(), kMapSize * 4) &&
         QVWritePNG((dir + "floor.png").c_str(), kMapSize, kMapSize, diffuse.data(), kMapSize * 4);
}

std::string Quat(double ax, double ay, double az, double angle) {
  double s = std::sin(angle / 2);
  return CModel::Num(ax * s) + "," + CModel::Num(ay * s) + "," + CModel::Num(az * s) + "," +
         CModel::Num(std::cos(angle / 2));
}

std::string Base64(const std::vector<unsigned char>& data) {
  static const char* kTable = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t v = data[i] << 16;
    if (i + 1 < data.size()) v |= data[i + 1] << 8;
    if (i + 2 < data.size()) v |= data[i + 2];
    out += kTable[v >> 18 & 63], out += kTable[v >> 12 & 63];
    out += i + 1 < data.size() ? kTable[v >> 6 & 63] : '=';
    out += i + 2 < data.size() ? kTable[v & 63] : '=';
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    fprintf(stderr, "usage: qvmodel OUT.gltf\n");
    return argc == 2 && !strcmp(argv[1], "--help") ? 0 : 2;
  }
  CModel model;
  std::ostringstream meshes;
  auto addMesh = [&](const SMesh& m, int material, bool colors) {
    std::ostringstream a;
    a << "\"POSITION\":" << model.Floats(m.positions, "VEC3", 3, true)
      << ",\"NORMAL\":" << model.Floats(m.normals, "VEC3", 3) << ",\"TEXCOORD_0\":" << model.Floats(m.uvs, "VEC2", 2);
    if (colors) a << ",\"COLOR_0\":" << model.Floats(m.colors, "VEC4", 4);
    if (!m.joints.empty())
      a << ",\"JOINTS_0\":" << model.Shorts(m.joints, "VEC4", 4)
        << ",\"WEIGHTS_0\":" << model.Floats(m.weights, "VEC4", 4);
    int indices = model.Indices(m.indices);
    if (meshes.tellp() > 0) meshes << ",";
    meshes << "{\"primitives\":[{\"attributes\":{" << a.str() << "},\"indices\":" << indices
           << ",\"material\":" << material << "}]}";
  };
  addMesh(Torus(1.0, 0.35, 96, 48), 0, false);  // mesh 0
  addMesh(Box(0.22, 0.22, 0.22), 1, false);     // mesh 1
  addMesh(Box(4.0, 0.05, 4.0), 2, false);       // mesh 2
  addMesh(Walker(), 3, false);                  // mesh 3
  addMesh(SkyDome(40, 32, 24), 4, true);        // mesh 4

  // 16 s of keys: the torus turns once every 8 s and breathes, the pivot of
  // the cubes turns the other way, the camera flies round once.
  std::vector<float> times, torusTurn, torusBreath, pivotTurn, camPos, camRot, sunTurn;
  const int kKeys = 33;
  for (int k = 0; k < kKeys; ++k) {
    double t = 0.5 * k, a = 2 * kPi * t / 8, b = -2 * kPi * t / 6, c = 2 * kPi * t / 16;
    times.push_back(static_cast<float>(t));
    double s = std::sin(a / 2), q[4] = {0, s, 0, std::cos(a / 2)};
    for (double v : q) torusTurn.push_back(static_cast<float>(v));
    double breath = 1.0 + 0.15 * std::sin(2 * kPi * t / 2);
    for (int i = 0; i < 3; ++i) torusBreath.push_back(static_cast<float>(breath));
    double p[4] = {0, std::sin(b / 2), 0, std::cos(b / 2)};
    for (double v : p) pivotTurn.push_back(static_cast<float>(v));
    // The camera circles at radius 5.5 and looks at the centre: its -z points inward.
    double x = 5.5 * std::sin(c), z = 5.5 * std::cos(c), y = 1.6 + 0.6 * std::sin(2 * c);
    for (double v : {x, y, z}) camPos.push_back(static_cast<float>(v));
    double yaw = c, pitch = -std::atan2(y - 0.3, 5.5);
    // rotation = yaw about y, then pitch about x (q = qy · qx)
    double cy = std::cos(yaw / 2), sy = std::sin(yaw / 2), cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
    for (double v : {cy * sp, sy * cp, -sy * sp, cy * cp}) camRot.push_back(static_cast<float>(v));
    // The sun circles the vertical the other way once in 16 s, always 0.9 rad
    // above the horizon: the same yaw after pitch.
    cy = std::cos(-c / 2), sy = std::sin(-c / 2), cp = std::cos(-0.9 / 2), sp = std::sin(-0.9 / 2);
    for (double v : {cy * sp, sy * cp, -sy * sp, cy * cp}) sunTurn.push_back(static_cast<float>(v));
  }
  int input = model.Floats(times, "SCALAR", 1, true);
  int outTorusTurn = model.Floats(torusTurn, "VEC4", 4), outBreath = model.Floats(torusBreath, "VEC3", 3);
  int outPivot = model.Floats(pivotTurn, "VEC4", 4);
  int outCamPos = model.Floats(camPos, "VEC3", 3), outCamRot = model.Floats(camRot, "VEC4", 4);
  int outSunTurn = model.Floats(sunTurn, "VEC4", 4);
  // The figure walks one lap of radius 3 round the others in the scene's 16 s,
  // beside the camera and a little ahead of it (kWalkerLead radians round y),
  // so it stays in view, shown from its side, as both go round.
  const double kWalkerLead = 0.35;
  std::vector<float> trackTurn;
  for (float t : times)
    for (double v : {0.0, std::sin(kPi * t / 16), 0.0, std::cos(kPi * t / 16)})
      trackTurn.push_back(static_cast<float>(v));
  int outTrack = model.Floats(trackTurn, "VEC4", 4);
  const SWalkKeys walk = WalkKeys();
  int walkInput = model.Floats(walk.times, "SCALAR", 1, true), outHips = model.Floats(walk.hips, "VEC3", 3);
  int outTurns[kBoneCount];
  for (int b = 0; b < kBoneCount; ++b) outTurns[b] = model.Floats(walk.turns[b], "VEC4", 4);
  int inverseBinds = model.Floats(WalkerInverseBinds(), "MAT4", 16);
  const int kFirstBoneNode = 11;

  std::ostringstream json;
  json << "{\"asset\":{\"version\":\"2.0\",\"generator\":\"qvmodel\"},\"scene\":0,"
       << "\"scenes\":[{\"nodes\":[0,1,6,7,8,9,18,19]}],\"nodes\":["
       << "{\"name\":\"Torus\",\"mesh\":0,\"translation\":[0,0.9,0]},"
       << "{\"name\":\"Pivot\",\"translation\":[0,0.9,0],\"rotation\":[" << Quat(0, 0, 1, 0.3)
       << "],\"children\":[2,3,4,5]},";
  for (int i = 0; i < 4; ++i) {
    double a = kPi / 2 * i;
    json << "{\"name\":\"Cube" << i + 1 << "\",\"mesh\":1,\"translation\":[" << CModel::Num(2.1 * std::cos(a)) << ",0,"
         << CModel::Num(2.1 * std::sin(a)) << "],\"rotation\":[" << Quat(1, 0, 0, 0.6 * i) << "]},";
  }
  json << "{\"name\":\"Floor\",\"mesh\":2,\"translation\":[0,-0.4,0]},"
       << "{\"name\":\"Camera\",\"camera\":0,\"translation\":[0,1.6,5.5]},"
       << "{\"name\":\"Sun\",\"rotation\":[" << Quat(1, 0, 0, -0.9) << "],\"translation\":[2,5,3],"
       << "\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}},"
       << "{\"name\":\"Track\",\"children\":[10]},"
       << "{\"name\":\"Walker\",\"translation\":[" << CModel::Num(3 * std::sin(kWalkerLead)) << ",-0.35,"
       << CModel::Num(3 * std::cos(kWalkerLead)) << "],\"rotation\":[" << Quat(0, 1, 0, kPi / 2 + kWalkerLead)
       << "],\"children\":[" << kFirstBoneNode << "]},";
  for (int b = 0; b < kBoneCount; ++b) {
    const SBone& bone = kBones[b];
    const SBone parent = bone.parent < 0 ? SBone{"", -1, 0, 0, 0} : kBones[bone.parent];
    json << "{\"name\":\"" << bone.name << "\",\"translation\":[" << CModel::Num(bone.x - parent.x) << ","
         << CModel::Num(bone.y - parent.y) << "," << CModel::Num(bone.z - parent.z) << "]";
    std::string children;
    for (int c = 0; c < kBoneCount; ++c)
      if (kBones[c].parent == b) children += (children.empty() ? "" : ",") + std::to_string(kFirstBoneNode + c);
    if (!children.empty()) json << ",\"children\":[" << children << "]";
    json << "},";
  }
  std::string joints;
  for (int b = 0; b < kBoneCount; ++b) joints += (b ? "," : "") + std::to_string(kFirstBoneNode + b);
  json << "{\"name\":\"Figure\",\"mesh\":3,\"skin\":0},{\"name\":\"sky_dome\",\"mesh\":4}],"
       << "\"skins\":[{\"inverseBindMatrices\":" << inverseBinds << ",\"joints\":[" << joints
       << "],\"skeleton\":" << kFirstBoneNode << "}],"
       << "\"extensionsUsed\":[\"KHR_lights_punctual\"],"
       << "\"extensions\":{\"KHR_lights_punctual\":{\"lights\":[{\"name\":\"Sun\",\"type\":\"directional\","
       << "\"color\":[1,0.95,0.85],\"intensity\":1}]}},"
       << "\"cameras\":[{\"name\":\"Camera\",\"type\":\"perspective\",\"perspective\":{\"yfov\":0.8,"
       << "\"aspectRatio\":1.3333,\"znear\":0.1,\"zfar\":100}}],"
       << "\"meshes\":[" << meshes.str() << "],"
       << "\"materials\":["
       << "{\"name\":\"Gold\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,0.72,0.3,1]}},"
       << "{\"name\":\"Plasma\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,1,1,1],"
       << "\"baseColorTexture\":{\"index\":0}}},"
       << "{\"name\":\"Floor\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,1,1,1],"
       << "\"baseColorTexture\":{\"index\":1}},\"normalTexture\":{\"index\":2}},"
       << "{\"name\":\"Figure\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.95,0.55,0.3,1]}},"
       << "{\"name\":\"Sky\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,1,1,1]}}],"
       << "\"textures\":[{\"source\":0},{\"source\":1},{\"source\":2}],"
       << "\"images\":[{\"uri\":\"plasma.jpg\"},{\"uri\":\"floor.png\"},{\"uri\":\"floor-normals.png\"}],"
       << "\"animations\":[{\"name\":\"Show\",\"samplers\":["
       << "{\"input\":" << input << ",\"output\":" << outTorusTurn << "},"
       << "{\"input\":" << input << ",\"output\":" << outBreath << "},"
       << "{\"input\":" << input << ",\"output\":" << outPivot << "},"
       << "{\"input\":" << input << ",\"output\":" << outCamPos << "},"
       << "{\"input\":" << input << ",\"output\":" << outCamRot << "},"
       << "{\"input\":" << input << ",\"output\":" << outTrack << "},"
       << "{\"input\":" << walkInput << ",\"output\":" << outHips << "}";
  for (int b = 0; b < kBoneCount; ++b) json << ",{\"input\":" << walkInput << ",\"output\":" << outTurns[b] << "}";
  json << ",{\"input\":" << input << ",\"output\":" << outSunTurn << "}";
  json << "],\"channels\":["
       << "{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"rotation\"}},"
       << "{\"sampler\":1,\"target\":{\"node\":0,\"path\":\"scale\"}},"
       << "{\"sampler\":2,\"target\":{\"node\":1,\"path\":\"rotation\"}},"
       << "{\"sampler\":3,\"target\":{\"node\":7,\"path\":\"translation\"}},"
       << "{\"sampler\":4,\"target\":{\"node\":7,\"path\":\"rotation\"}},"
       << "{\"sampler\":5,\"target\":{\"node\":9,\"path\":\"rotation\"}},"
       << "{\"sampler\":6,\"target\":{\"node\":" << kFirstBoneNode << ",\"path\":\"translation\"}}";
  for (int b = 0; b < kBoneCount; ++b)
    json << ",{\"sampler\":" << 7 + b << ",\"target\":{\"node\":" << kFirstBoneNode + b << ",\"path\":\"rotation\"}}";
  json << ",{\"sampler\":" << 7 + kBoneCount << ",\"target\":{\"node\":8,\"path\":\"rotation\"}}";
  json << "]}],"
       << "\"bufferViews\":[" << model.m_Views.str() << "],\"accessors\":[" << model.m_Accessors.str() << "],"
       << "\"buffers\":[{\"byteLength\":" << model.m_vBuffer.size()
       << ",\"uri\":\"data:application/octet-stream;base64," << Base64(model.m_vBuffer) << "\"}]}\n";
  std::ofstream out(argv[1]);
  out << json.str();
  if (!out.good()) {
    fprintf(stderr, "qvmodel: cannot write '%s'\n", argv[1]);
    return 1;
  }
  const std::string path = argv[1];
  const size_t slash = path.rfind('/');
  if (!WriteFloorMaps(slash == std::string::npos ? "" : path.substr(0, slash + 1))) {
    fprintf(stderr, "qvmodel: cannot write the floor's maps beside '%s'\n", argv[1]);
    return 1;
  }
  return 0;
}
