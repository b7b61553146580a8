// qvmodel: builds the bundled demo's 3D scene from code and writes it as a
// glTF 2.0 file, the format qv3dd converts, so every vertex of the demo is our own.
//   qvmodel OUT.gltf   a torus turning and breathing on its own keys, four
//                      cubes circling it on a turning pivot, a floor, a camera
//                      flying round on its keys and a sun
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
  int Indices(const std::vector<uint16_t>& data) {
    Align();
    size_t offset = m_vBuffer.size();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
    m_vBuffer.insert(m_vBuffer.end(), p, p + data.size() * 2);
    return Add(offset, data.size() * 2, 5123, data.size(), "SCALAR", "");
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
  void Vertex(double x, double y, double z, double nx, double ny, double nz, double u, double v) {
    for (double c : {x, y, z}) positions.push_back(static_cast<float>(c));
    for (double c : {nx, ny, nz}) normals.push_back(static_cast<float>(c));
    uvs.push_back(static_cast<float>(u)), uvs.push_back(static_cast<float>(v));
  }
};

// A torus round the y axis, coloured from gold to violet along its ring.
SMesh Torus(double major, double minor, int rings, int sides) {
  SMesh m;
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j <= sides; ++j) {
      double a = 2 * kPi * i / rings, b = 2 * kPi * j / sides;
      double nx = std::cos(a) * std::cos(b), ny = std::sin(b), nz = std::sin(a) * std::cos(b);
      m.Vertex(std::cos(a) * major + nx * minor, ny * minor, std::sin(a) * major + nz * minor, nx, ny, nz,
               2.0 * i / rings, 1.0 * j / sides);
      double t = 0.5 + 0.5 * std::cos(a);
      for (double c : {1.0 - 0.3 * t, 0.75 - 0.45 * t, 0.2 + 0.7 * t, 1.0}) m.colors.push_back(static_cast<float>(c));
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
    int indices = model.Indices(m.indices);
    if (meshes.tellp() > 0) meshes << ",";
    meshes << "{\"primitives\":[{\"attributes\":{" << a.str() << "},\"indices\":" << indices
           << ",\"material\":" << material << "}]}";
  };
  addMesh(Torus(1.0, 0.35, 48, 24), 0, true);  // mesh 0
  addMesh(Box(0.22, 0.22, 0.22), 1, false);    // mesh 1
  addMesh(Box(4.0, 0.05, 4.0), 2, false);      // mesh 2

  // 16 s of keys: the torus turns once every 8 s and breathes, the pivot of
  // the cubes turns the other way, the camera flies round once.
  std::vector<float> times, torusTurn, torusBreath, pivotTurn, camPos, camRot;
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
  }
  int input = model.Floats(times, "SCALAR", 1, true);
  int outTorusTurn = model.Floats(torusTurn, "VEC4", 4), outBreath = model.Floats(torusBreath, "VEC3", 3);
  int outPivot = model.Floats(pivotTurn, "VEC4", 4);
  int outCamPos = model.Floats(camPos, "VEC3", 3), outCamRot = model.Floats(camRot, "VEC4", 4);

  std::ostringstream json;
  json << "{\"asset\":{\"version\":\"2.0\",\"generator\":\"qvmodel\"},\"scene\":0,"
       << "\"scenes\":[{\"nodes\":[0,1,6,7,8]}],\"nodes\":["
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
       << "\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}}],"
       << "\"extensionsUsed\":[\"KHR_lights_punctual\"],"
       << "\"extensions\":{\"KHR_lights_punctual\":{\"lights\":[{\"name\":\"Sun\",\"type\":\"directional\","
       << "\"color\":[1,0.95,0.85],\"intensity\":1}]}},"
       << "\"cameras\":[{\"name\":\"Camera\",\"type\":\"perspective\",\"perspective\":{\"yfov\":0.8,"
       << "\"aspectRatio\":1.3333,\"znear\":0.1,\"zfar\":100}}],"
       << "\"meshes\":[" << meshes.str() << "],"
       << "\"materials\":["
       << "{\"name\":\"Gold\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,1,1,1]}},"
       << "{\"name\":\"Plasma\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,1,1,1],"
       << "\"baseColorTexture\":{\"index\":0}}},"
       << "{\"name\":\"Floor\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.25,0.3,0.45,1]}}],"
       << "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"plasma.jpg\"}],"
       << "\"animations\":[{\"name\":\"Show\",\"samplers\":["
       << "{\"input\":" << input << ",\"output\":" << outTorusTurn << "},"
       << "{\"input\":" << input << ",\"output\":" << outBreath << "},"
       << "{\"input\":" << input << ",\"output\":" << outPivot << "},"
       << "{\"input\":" << input << ",\"output\":" << outCamPos << "},"
       << "{\"input\":" << input << ",\"output\":" << outCamRot << "}],\"channels\":["
       << "{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"rotation\"}},"
       << "{\"sampler\":1,\"target\":{\"node\":0,\"path\":\"scale\"}},"
       << "{\"sampler\":2,\"target\":{\"node\":1,\"path\":\"rotation\"}},"
       << "{\"sampler\":3,\"target\":{\"node\":7,\"path\":\"translation\"}},"
       << "{\"sampler\":4,\"target\":{\"node\":7,\"path\":\"rotation\"}}]}],"
       << "\"bufferViews\":[" << model.m_Views.str() << "],\"accessors\":[" << model.m_Accessors.str() << "],"
       << "\"buffers\":[{\"byteLength\":" << model.m_vBuffer.size()
       << ",\"uri\":\"data:application/octet-stream;base64," << Base64(model.m_vBuffer) << "\"}]}\n";
  std::ofstream out(argv[1]);
  out << json.str();
  if (!out.good()) {
    fprintf(stderr, "qvmodel: cannot write '%s'\n", argv[1]);
    return 1;
  }
  return 0;
}
