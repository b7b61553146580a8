// Reads the interpolation of each animation sampler of a glTF file (JSON or
// binary container), and the tangents of cubic splines from their accessors.
#include "tools/qv3dd/GltfAnimation.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace qv3dd {

namespace {

// A JSON value, enough for a glTF file's structure.
struct SJson {
  // BOOL stores true as dNumber 1 and false as 0. Null values keep NUL.
  enum { NUL, BOOL, NUM, STR, ARR, OBJ } eType = NUL;
  double dNumber = 0;
  std::string strText;
  std::vector<SJson> vItems;
  // An object's members: names and values side by side.
  std::vector<std::string> vNames;
  std::vector<SJson> vMembers;

  // A linear search; when a key is duplicated, the first occurrence wins.
  const SJson* Get(const std::string& key) const {
    for (size_t i = 0; i < vNames.size(); ++i)
      if (vNames[i] == key) return &vMembers[i];
    return nullptr;
  }
  // Falls back when the member is missing or holds another type; Str returns an empty string in
  // the same cases.
  double Num(const std::string& key, double fallback) const {
    const SJson* v = Get(key);
    return v && v->eType == NUM ? v->dNumber : fallback;
  }
  std::string Str(const std::string& key) const {
    const SJson* v = Get(key);
    return v && v->eType == STR ? v->strText : "";
  }
};

// A recursive-descent parser. It holds a reference to the text, so the text must outlive the
// parser; Load meets this by using a temporary parser within a single expression.
class CJsonParser {
 public:
  explicit CJsonParser(const std::string& text) : m_Text(text) {}
  // The whole input must be one value followed only by whitespace.
  bool Parse(SJson& out) { return Value(out, 0) && (Space(), m_Pos == m_Text.size()); }

 private:
  void Space() {
    while (m_Pos < m_Text.size() && strchr(" \t\r\n", m_Text[m_Pos])) ++m_Pos;
  }
  bool Literal(const char* word) {
    size_t n = strlen(word);
    if (m_Text.compare(m_Pos, n, word) != 0) return false;
    m_Pos += n;
    return true;
  }
  // Expects m_Pos on the opening quote, and appends to out. It returns false when the text ends
  // before the closing quote.
  bool String(std::string& out) {
    if (m_Text[m_Pos] != '"') return false;
    for (++m_Pos; m_Pos < m_Text.size(); ++m_Pos) {
      char c = m_Text[m_Pos];
      if (c == '"') return ++m_Pos, true;
      if (c == '\\' && ++m_Pos < m_Text.size()) {
        char e = m_Text[m_Pos];
        if (e == 'u') {
          // Names with escaped characters are rare; keep the escape as it is.
          out += "\\u";
          continue;
        }
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
      } else {
        out += c;
      }
    }
    return false;
  }
  bool Value(SJson& out, int depth) {
    Space();
    // Nesting deeper than 200 levels is rejected, which bounds the recursion.
    if (m_Pos >= m_Text.size() || depth > 200) return false;
    char c = m_Text[m_Pos];
    if (c == '{') return Object(out, depth);
    if (c == '[') return Array(out, depth);
    if (c == '"') return out.eType = SJson::STR, String(out.strText);
    if (Literal("true")) return out.eType = SJson::BOOL, out.dNumber = 1, true;
    if (Literal("false")) return out.eType = SJson::BOOL, true;
    if (Literal("null")) return true;
    const char* start = m_Text.c_str() + m_Pos;
    char* end = nullptr;
    // Any text that is not a structure, string or literal must parse as a number with strtod. If
    // strtod consumes nothing, the value is rejected.
    out.dNumber = strtod(start, &end);
    if (end == start) return false;
    out.eType = SJson::NUM;
    m_Pos += static_cast<size_t>(end - start);
    return true;
  }
  bool Array(SJson& out, int depth) {
    out.eType = SJson::ARR;
    ++m_Pos;
    Space();
    if (m_Pos < m_Text.size() && m_Text[m_Pos] == ']') return ++m_Pos, true;
    while (true) {
      out.vItems.emplace_back();
      if (!Value(out.vItems.back(), depth + 1)) return false;
      Space();
      if (m_Pos >= m_Text.size()) return false;
      // Each item must be followed by ',' or ']'. A trailing comma fails, because Value then finds
      // ']' and cannot parse it as a number.
      if (m_Text[m_Pos++] == ']') return true;
      if (m_Text[m_Pos - 1] != ',') return false;
    }
  }
  bool Object(SJson& out, int depth) {
    out.eType = SJson::OBJ;
    ++m_Pos;
    Space();
    if (m_Pos < m_Text.size() && m_Text[m_Pos] == '}') return ++m_Pos, true;
    while (true) {
      Space();
      std::string key;
      // Keys must be quoted strings.
      if (m_Pos >= m_Text.size() || !String(key)) return false;
      Space();
      if (m_Pos >= m_Text.size() || m_Text[m_Pos++] != ':') return false;
      out.vNames.push_back(key);
      out.vMembers.emplace_back();
      if (!Value(out.vMembers.back(), depth + 1)) return false;
      Space();
      if (m_Pos >= m_Text.size()) return false;
      if (m_Text[m_Pos++] == '}') return true;
      if (m_Text[m_Pos - 1] != ',') return false;
    }
  }
  const std::string& m_Text;
  size_t m_Pos = 0;
};

// Characters outside the table, such as '=' padding and line breaks, are skipped. Every four
// characters give 24 bits, which make three bytes. Leftover bits that do not fill a byte are
// dropped.
std::vector<unsigned char> Base64(const std::string& text) {
  std::vector<unsigned char> out;
  int bits = 0, value = 0;
  for (char c : text) {
    const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The null check matters because strchr would match the table's terminating null for c equal
    // to 0.
    const char* at = c ? strchr(table, c) : nullptr;
    if (!at) continue;
    value = value << 6 | static_cast<int>(at - table);
    if ((bits += 6) >= 8) out.push_back(static_cast<unsigned char>(value >> (bits -= 8)));
  }
  return out;
}

// p[3] is cast to unsigned before the shift, because shifting an int-promoted byte of 128 or more
// left by 24 would not fit in int.
uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

struct SFile {
  SJson json;
  std::vector<std::vector<unsigned char>> buffers;
};

bool Load(const std::string& path, SFile& file, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  std::vector<unsigned char> bin;
  // The binary container has a 12-byte header and then chunks, each with a length word and a type
  // word before its bytes. Requiring 20 bytes ensures the header and one chunk header are present.
  if (bytes.size() >= 20 && memcmp(bytes.data(), "glTF", 4) == 0) {
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
      uint32_t length = Le32(&bytes[pos]), type = Le32(&bytes[pos + 4]);
      // Written as a subtraction so that pos + 8 + length cannot overflow. A chunk that runs past
      // the end stops the scan. A later chunk of the same type replaces an earlier one.
      if (length > bytes.size() - pos - 8) break;
      if (type == 0x4E4F534A) text.assign(bytes.begin() + pos + 8, bytes.begin() + pos + 8 + length);
      if (type == 0x004E4942) bin.assign(bytes.begin() + pos + 8, bytes.begin() + pos + 8 + length);
      pos += 8 + length;
    }
  } else {
    text.assign(bytes.begin(), bytes.end());
  }
  if (!CJsonParser(text).Parse(file.json) || file.json.eType != SJson::OBJ)
    return error = "cannot read the glTF structure of '" + path + "'", false;
  // Buffers are pushed in file order, so their positions match the indices that buffer views name.
  if (const SJson* buffers = file.json.Get("buffers"))
    for (const SJson& b : buffers->vItems) {
      std::string uri = b.Str("uri");
      if (uri.empty()) {
        file.buffers.push_back(bin);
      } else if (uri.rfind("data:", 0) == 0) {
        // Everything after the first comma is decoded as base64, whatever the data URI declares
        // before it.
        file.buffers.push_back(Base64(uri.substr(uri.find(',') + 1)));
      } else {
        // The path is taken relative to the glTF file's folder. An unreadable file gives an empty
        // buffer, so every accessor that uses it yields no floats.
        std::ifstream data(std::filesystem::path(path).parent_path() / uri, std::ios::binary);
        file.buffers.emplace_back((std::istreambuf_iterator<char>(data)), std::istreambuf_iterator<char>());
      }
    }
  return true;
}

// The floats of a float accessor, empty when it is of another kind or does not fit its buffer.
std::vector<float> Floats(const SFile& file, int index) {
  const SJson* accessors = file.json.Get("accessors");
  const SJson* views = file.json.Get("bufferViews");
  if (!accessors || !views || index < 0 || index >= static_cast<int>(accessors->vItems.size())) return {};
  const SJson& a = accessors->vItems[index];
  if (a.Num("componentType", 0) != 5126) return {};
  static const std::pair<const char*, int> kSizes[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}};
  int components = 0;
  // Matrix types and unknown types leave components at 0, which returns empty.
  for (const auto& s : kSizes)
    if (a.Str("type") == s.first) components = s.second;
  int view = static_cast<int>(a.Num("bufferView", -1));
  if (!components || view < 0 || view >= static_cast<int>(views->vItems.size())) return {};
  const SJson& v = views->vItems[view];
  int buffer = static_cast<int>(v.Num("buffer", -1));
  if (buffer < 0 || buffer >= static_cast<int>(file.buffers.size())) return {};
  size_t count = static_cast<size_t>(a.Num("count", 0));
  size_t stride = static_cast<size_t>(v.Num("byteStride", 0));
  // A stride of 0 means tightly packed values; VEC3 gives 12 bytes.
  if (stride == 0) stride = 4 * components;
  size_t start = static_cast<size_t>(v.Num("byteOffset", 0) + a.Num("byteOffset", 0));
  const std::vector<unsigned char>& data = file.buffers[buffer];
  // The end of the last element must lie inside the buffer. With count 3, stride 12 and VEC3, the
  // floats need 0 + 2*12 + 12 = 36 bytes from offset 0.
  if (count == 0 || start + (count - 1) * stride + 4 * components > data.size()) return {};
  std::vector<float> out(count * components);
  for (size_t i = 0; i < count; ++i) memcpy(&out[i * components], &data[start + i * stride], 4 * components);
  return out;
}

}  // namespace

// Returns 1 only when the file cannot be loaded. A file with no nodes or animations returns 0 and
// adds nothing.
int ReadGltfInterpolations(const std::string& path,
                           std::map<std::pair<std::string, std::string>, _sPathInterpolation>& out,
                           std::string& error) {
  SFile file;
  if (!Load(path, file, error)) return 1;
  const SJson* nodes = file.json.Get("nodes");
  const SJson* animations = file.json.Get("animations");
  if (!nodes || !animations) return 0;
  for (const SJson& anim : animations->vItems) {
    const SJson* samplers = anim.Get("samplers");
    const SJson* channels = anim.Get("channels");
    if (!samplers || !channels) continue;
    for (const SJson& channel : channels->vItems) {
      const SJson* target = channel.Get("target");
      int sampler = static_cast<int>(channel.Num("sampler", -1));
      int node = target ? static_cast<int>(target->Num("node", -1)) : -1;
      if (node < 0 || node >= static_cast<int>(nodes->vItems.size()) || sampler < 0 ||
          sampler >= static_cast<int>(samplers->vItems.size()))
        continue;
      std::string name = nodes->vItems[node].Str("name");
      const SJson& s = samplers->vItems[sampler];
      std::string mode = s.Str("interpolation");
      _sPathInterpolation ip;
      ip.iMode = mode == "STEP" ? 1 : mode == "CUBICSPLINE" ? 2 : 0;
      if (ip.iMode == 2) {
        // Each key holds in-tangent, value, out-tangent; tangents are per second.
        std::vector<float> values = Floats(file, static_cast<int>(s.Num("output", -1)));
        // Only the number of input times is needed, as the key count.
        size_t keys = Floats(file, static_cast<int>(s.Num("input", -1))).size();
        // For 2 keys of a VEC4 path, the output has 24 floats and width is 4. The in-tangent of
        // key k starts at float 12k, its value at 12k + 4, and its out-tangent at 12k + 8.
        // Dividing by 1000 turns per-second tangents into per-ms tangents.
        if (keys && values.size() % (3 * keys) == 0) {
          size_t width = values.size() / (3 * keys);
          for (size_t k = 0; k < keys; ++k)
            for (size_t c = 0; c < width; ++c) {
              ip.vfInTangents.push_back(values[(3 * k) * width + c] / 1000.0f);
              ip.vfOutTangents.push_back(values[(3 * k + 2) * width + c] / 1000.0f);
            }
        }
      }
      // Unnamed nodes are skipped. emplace keeps the first entry for a name and path, so later
      // channels for the same pair do not replace it. When the counts do not divide evenly, the
      // mode stays 2 with empty tangents.
      if (!name.empty() && target) out.emplace(std::make_pair(name, target->Str("path")), ip);
    }
  }
  return 0;
}

// Sets depth to the number of levels in the deepest chain of nodes, with roots at level 1. The
// result is capped at limit + 1, which means deeper than the limit.
int ReadGltfNodeDepth(const std::string& path, int limit, int& depth, std::string& error) {
  depth = 0;
  SFile file;
  if (!Load(path, file, error)) return 1;
  const SJson* nodes = file.json.Get("nodes");
  if (!nodes) return 0;
  const int count = static_cast<int>(nodes->vItems.size());
  std::vector<int> parent(count, -1);
  for (int i = 0; i < count; ++i)
    if (const SJson* children = nodes->vItems[i].Get("children"))
      for (const SJson& child : children->vItems) {
        const int c = static_cast<int>(child.dNumber);
        // A child listed under several nodes keeps the first parent that claims it. Non-number
        // entries and out-of-range entries are ignored.
        if (child.eType == SJson::NUM && c >= 0 && c < count && parent[c] < 0) parent[c] = i;
      }
  // Each node's level, found by walking up to a node whose level is known:
  // every node is climbed once, and no walk goes past the limit.
  std::vector<int> level(count, 0);
  std::vector<int> climbed;
  for (int i = 0; i < count && depth <= limit; ++i) {
    climbed.clear();
    int n = i;
    while (n >= 0 && level[n] == 0 && static_cast<int>(climbed.size()) <= limit) climbed.push_back(n), n = parent[n];
    int above = n >= 0 ? level[n] : 0;
    // Levels are set downward from the stopping point. For the chain 0 → 1 → 2, node 0 gets 1 and
    // later walks give 2 and 3.
    for (auto it = climbed.rbegin(); it != climbed.rend(); ++it) level[*it] = ++above;
    // A walk cut at limit + 1 nodes drives depth past the limit, which ends the outer loop.
    depth = std::max(depth, std::min(above, limit + 1));
  }
  return 0;
}

}  // namespace qv3dd
