// A small reading of glTF files for the converter's tests.
#include "GltfFile.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qvtest {

namespace {

// A recursive-descent reader over a JSON string held by reference, so the string must outlive it.
// i is the cursor, and each method leaves it just past what it consumed.
struct SParser {
  const std::string& s;
  size_t i = 0;
  void Ws() {
    while (i < s.size() && isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  std::string Str() {
    std::string out;
    // Starts with i on the opening quote. A backslash makes the next character count literally, so
    // \" stays inside the text.
    for (++i; i < s.size() && s[i] != '"'; ++i) out += s[i] == '\\' ? s[++i] : s[i];
    // Steps past the closing quote.
    ++i;
    return out;
  }
  SJsonValue Value() {
    Ws();
    SJsonValue v;
    if (s[i] == '{') {
      ++i;
      for (Ws(); s[i] != '}'; Ws()) {
        // A comma before a member is skipped. When a key repeats, the later value replaces the
        // earlier.
        if (s[i] == ',') ++i, Ws();
        std::string key = Str();
        // Skips whitespace and then the colon, without checking it.
        Ws(), ++i;  // ':'
        v.members[key] = Value();
      }
      ++i;
    } else if (s[i] == '[') {
      ++i;
      for (Ws(); s[i] != ']'; Ws()) {
        if (s[i] == ',') ++i;
        v.items.push_back(Value());
      }
      ++i;
    } else if (s[i] == '"') {
      v.text = Str();
    } else if (s.compare(i, 4, "true") == 0 || s.compare(i, 4, "null") == 0) {
      // true gives number 1 and null gives 0. false keeps the default 0, so Int() reads booleans
      // as 1 or 0.
      v.number = s[i] == 't', i += 4;
    } else if (s.compare(i, 5, "false") == 0) {
      i += 5;
    } else {
      size_t used = 0;
      // used tells how far the number reached. For "3.5]" it is 3, so i lands on the bracket.
      v.number = std::stod(s.substr(i, 40), &used);
      i += used;
    }
    return v;
  }
};

std::vector<unsigned char> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Gives an empty vector when the file cannot be opened, and Load treats that as failure.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> FromBase64(const std::string& text) {
  static const std::string table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    size_t at = table.find(c);
    if (at == std::string::npos) continue;
    // Each table character adds 6 bits, and once 8 or more are pending the top 8 go out. After two
    // characters, 12 bits give one byte and 4 stay pending. Characters outside the table, such as
    // '=' padding, are skipped.
    value = value << 6 | static_cast<unsigned>(at);
    bits += 6;
    if (bits >= 8) bits -= 8, out.push_back(static_cast<unsigned char>(value >> bits));
  }
  return out;
}

}  // namespace

bool CGltfFile::Load(const std::string& path) {
  std::vector<unsigned char> bytes = Read(path);
  if (bytes.empty()) return false;
  std::string json;
  std::vector<unsigned char> bin;
  // A binary file starts with these four bytes. After a 12-byte header come chunks, each an 8-byte
  // length and type followed by its payload. The two type values pick out the JSON text and the
  // binary payload, and any other chunk is skipped.
  if (memcmp(bytes.data(), "glTF", 4) == 0) {
    for (size_t at = 12; at + 8 <= bytes.size();) {
      uint32_t length, type;
      memcpy(&length, &bytes[at], 4), memcpy(&type, &bytes[at + 4], 4);
      if (type == 0x4E4F534A) json.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
      if (type == 0x004E4942) bin.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
      at += 8 + length;
    }
  } else {
    json.assign(bytes.begin(), bytes.end());
  }
  SParser parser{json};
  m_Json = parser.Value();
  if (m_Json.has("buffers"))
    for (const SJsonValue& b : m_Json["buffers"].items) {
      // Buffers keep their JSON order, so a bufferView's buffer index finds them. With no uri the
      // binary chunk is used, which is empty for a text file. A data URI is decoded from after its
      // first comma, and any other uri is read relative to the file's folder.
      if (!b.has("uri"))
        m_Buffers.push_back(bin);
      else if (b["uri"].text.rfind("data:", 0) == 0)
        m_Buffers.push_back(FromBase64(b["uri"].text.substr(b["uri"].text.find(',') + 1)));
      else
        m_Buffers.push_back(Read((std::filesystem::path(path).parent_path() / b["uri"].text).string()));
    }
  // The parse and the buffer reads are not checked, so true means only that the file had bytes.
  return true;
}

std::vector<double> CGltfFile::Accessor(int index) const {
  const SJsonValue& a = m_Json["accessors"][index];
  const SJsonValue& view = m_Json["bufferViews"][a["bufferView"].Int()];
  const std::vector<unsigned char>& buffer = m_Buffers.at(view["buffer"].Int());
  static const std::map<std::string, int> kWidth = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}, {"MAT4", 16}};
  int width = kWidth.at(a["type"].text), type = a["componentType"].Int();
  // Component size in bytes: 5126 and 5125 take 4, 5123 and 5122 take 2, anything else 1.
  int size = type == 5126 || type == 5125 ? 4 : type == 5123 || type == 5122 ? 2 : 1;
  // Without byteStride the elements are packed, so a VEC3 of 4-byte components has stride 12.
  size_t stride = view.has("byteStride") ? view["byteStride"].Int() : width * size;
  size_t start =
      (view.has("byteOffset") ? view["byteOffset"].Int() : 0) + (a.has("byteOffset") ? a["byteOffset"].Int() : 0);
  std::vector<double> out;
  for (int i = 0; i < a["count"].Int(); ++i)
    for (int c = 0; c < width; ++c) {
      // With stride 12 and start 8, element 2, component 1 sits at 8+24+4=36. at() throws if that
      // lies past the buffer.
      const unsigned char* p = &buffer.at(start + i * stride + c * size);
      if (type == 5126) {
        float f;
        memcpy(&f, p, 4);
        out.push_back(f);
      } else {
        uint32_t u = 0;
        // Copies only size bytes into a zeroed 32-bit value and gives it as unsigned.
        memcpy(&u, p, size);
        out.push_back(u);
      }
    }
  return out;
}

std::string CGltfFile::NodeName(int node) const {
  const SJsonValue& n = m_Json["nodes"][node];
  return n.has("name") ? n["name"].text : "nodes[" + std::to_string(node) + "]";
}

std::vector<int> CGltfFile::Parents() const {
  // Nodes that no node lists as a child stay -1. A node listed twice takes the later parent.
  std::vector<int> parents(m_Json["nodes"].items.size(), -1);
  for (size_t i = 0; i < parents.size(); ++i)
    if (m_Json["nodes"][i].has("children"))
      for (const SJsonValue& c : m_Json["nodes"][i]["children"].items) parents[c.Int()] = static_cast<int>(i);
  return parents;
}

}  // namespace qvtest
