// GLSL for the fixed-function pipeline: transform, lighting and texture
// coordinates in the vertex shader, the texture-stage cascade, specular add
// and alpha test in the fragment shader.
#include "platform/d3d9/FixedFunction.h"

#include <cstdio>
#include <cstring>

namespace qvd3d {

// Each complete eight-byte word of the key is folded in with an xor-multiply step, then the high
// bits are folded down by h >> 29 so they reach the low bits that the table uses. Leftover bytes
// go in one at a time. For example, a 20-byte key takes two words and then four single bytes.
size_t FFKeyHash::operator()(const FFKey& key) const {
  // Eight bytes at a time: the key is looked up whenever a state that selects
  // the program changed, often before every draw.
  const auto* p = reinterpret_cast<const unsigned char*>(&key);
  uint64_t h = 1469598103934665603ull;
  size_t i = 0;
  for (; i + 8 <= sizeof key; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    h = (h ^ word) * 1099511628211ull;
    h ^= h >> 29;
  }
  // Covers the tail when sizeof key is not a multiple of eight; it does nothing when it is.
  for (; i < sizeof key; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return (size_t)h;
}

// Compares the same raw bytes the hash reads, so keys that compare equal always hash equal.
bool FFKeyEqual::operator()(const FFKey& a, const FFKey& b) const { return std::memcmp(&a, &b, sizeof a) == 0; }

namespace {

std::string Num(unsigned n) { return std::to_string(n); }

// The texture coordinates a stage reads, as a vec4 in D3D's fill rule for
// missing components: (u, 1, 0, 0), (u, v, 1, 0), (u, v, w, 1).
std::string TexInput(const FFKey& key, const FFStageKey& st) {
  // A non-zero texGen replaces the vertex's stored coordinates only when the vertex is not
  // pretransformed. A texGen value outside 1 to 3 falls through to the stored set below.
  if (!key.pretransformed && st.texGen != 0) {
    switch (st.texGen) {
      case 1:
        return "vec4(N, 1.0)";
      case 2:
        return "vec4(P, 1.0)";
      case 3:
        return "vec4(reflect(normalize(P), N), 1.0)";
      default:
        break;
    }
  }
  // texSet 0xFF means the stage has no coordinate set, so it reads a constant (0, 0, 0, 1).
  if (st.texSet == 0xFF) return "vec4(0.0, 0.0, 0.0, 1.0)";
  std::string a = "a_tex" + Num(st.texSet);
  // Pads by the declared component count. For example, texSize 2 on set 0 gives vec4(a_tex0.xy,
  // 1.0, 0.0). Any size other than 1 to 3 uses the attribute as it is.
  switch (key.texSize[st.texSet]) {
    case 1:
      return "vec4(" + a + ".x, 1.0, 0.0, 0.0)";
    case 2:
      return "vec4(" + a + ".xy, 1.0, 0.0)";
    case 3:
      return "vec4(" + a + ".xyz, 1.0)";
    default:
      return a;
  }
}

// Source 1 takes the vertex diffuse colour and 2 the vertex specular colour. Every other value
// uses the material uniform named by pMaterial.
std::string MaterialColor(uint8_t source, const char* pMaterial) {
  if (source == 1) return "a_diffuse";
  if (source == 2) return "a_specular";
  return pMaterial;
}

void GenerateLighting(const FFKey& key, std::string& s) {
  // The four material colours are chosen once, before the light loop, so every light in it reads
  // the same mD, mA, mS and mE.
  s += "  vec4 mD = " + MaterialColor(key.diffuseSource, "u_matDiffuse") + ";\n";
  s += "  vec4 mA = " + MaterialColor(key.ambientSource, "u_matAmbient") + ";\n";
  s += "  vec4 mS = " + MaterialColor(key.specularSource, "u_matSpecular") + ";\n";
  s += "  vec4 mE = " + MaterialColor(key.emissiveSource, "u_matEmissive") + ";\n";
  s += "  vec3 amb = u_globalAmbient.rgb, dif = vec3(0.0), spe = vec3(0.0);\n";
  // The loop is unrolled at generation time, one GLSL block per light, with the light index baked
  // into each uniform subscript.
  for (unsigned i = 0; i < key.lightCount; ++i) {
    std::string n = Num(i);
    s += "  {\n    vec3 L; float att = 1.0;\n";
    if (key.lightTypes[i] == D3DLIGHT_DIRECTIONAL) {
      s += "    L = -u_lightDirection[" + n + "];\n";
    } else {
      s += "    vec3 d = u_lightPosition[" + n + "] - P; float dist = length(d);\n";
      // A light sitting exactly on the vertex gets a zero direction, so nl is 0 and it adds only
      // ambient.
      s += "    L = dist > 0.0 ? d / dist : vec3(0.0);\n";
      s += "    vec4 k = u_lightAttenuation[" + n + "];\n";
      // k.w acts as the range: beyond it the light contributes nothing. The max() keeps a zero
      // denominator from dividing by zero.
      s += "    att = dist > k.w ? 0.0 : 1.0 / max(k.x + k.y * dist + k.z * dist * dist, 1e-20);\n";
      if (key.lightTypes[i] == D3DLIGHT_SPOT) {
        s += "    vec3 sp = u_lightSpot[" + n + "];\n";
        s += "    float rho = dot(-L, u_lightDirection[" + n + "]);\n";
        // Cone falloff: full strength above sp.x, none at or below sp.y, and a power curve between
        // them. For example, sp = (0.9, 0.7, 1.0) and rho 0.8 give ((0.8 - 0.7) / 0.2)^1 = 0.5.
        s += "    att *= rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 : pow((rho - sp.y) / (sp.x - sp.y), sp.z));\n";
      }
    }
    s += "    amb += u_lightAmbient[" + n + "].rgb * att;\n";
    s += "    float nl = dot(N, L);\n";
    s += "    if (nl > 0.0) {\n";
    s += "      dif += u_lightDiffuse[" + n + "].rgb * nl * att;\n";
    if (key.specularEnable) {
      // With a local viewer the eye vector points from the vertex to the origin. Otherwise a fixed
      // direction is used for every vertex.
      s += key.localViewer ? "      vec3 V = normalize(-P);\n" : "      vec3 V = vec3(0.0, 0.0, -1.0);\n";
      s += "      float nh = dot(N, normalize(V + L));\n";
      // Specular is added only inside the nl > 0 test, so a surface facing away from the light
      // gets no highlight.
      s += "      if (nh > 0.0) spe += u_lightSpecular[" + n + "].rgb * pow(nh, u_matPower) * att;\n";
    }
    s += "    }\n  }\n";
  }
  // The alpha comes from the diffuse material source alone, and both colours are clamped to [0, 1]
  // before interpolation.
  s += "  v_diffuse = vec4(clamp(mA.rgb * amb + mD.rgb * dif + mE.rgb, 0.0, 1.0), mD.a);\n";
  s += "  v_specular = vec4(clamp(mS.rgb * spe, 0.0, 1.0), mS.a);\n";
}

}  // namespace

std::string GenerateVertexShader(const FFKey& key) {
  // The same prefix is written in the fragment shader, so the out and in qualifiers match when the
  // two are linked.
  const char* pFlat = key.flat ? "flat " : "";
  std::string s = "#version 330 core\n";
  s += "layout(location = 0) in vec4 a_pos;\n";
  s += "layout(location = 1) in vec3 a_normal;\n";
  s += "layout(location = 2) in vec4 a_diffuse;\n";
  s += "layout(location = 3) in vec4 a_specular;\n";
  // Texture attributes start at kAttrTex0 and follow one another, one per coordinate set up to
  // texCount.
  for (unsigned i = 0; i < key.texCount; ++i)
    s += "layout(location = " + Num(kAttrTex0 + i) + ") in vec4 a_tex" + Num(i) + ";\n";
  s += "uniform mat4 u_worldView;\nuniform mat4 u_projection;\nuniform mat3 u_normalMatrix;\n";
  s += "uniform vec4 u_viewport;\nuniform mat4 u_texMatrix[8];\n";
  // This guard must match the one around GenerateLighting below, because the lighting code refers
  // to these uniforms.
  if (key.lighting && !key.pretransformed) {
    s += "uniform vec4 u_lightDiffuse[8], u_lightSpecular[8], u_lightAmbient[8], u_lightAttenuation[8];\n";
    s += "uniform vec3 u_lightPosition[8], u_lightDirection[8], u_lightSpot[8];\n";
    s += "uniform vec4 u_matDiffuse, u_matAmbient, u_matSpecular, u_matEmissive, u_globalAmbient;\n";
    s += "uniform float u_matPower;\n";
  }
  s += std::string(pFlat) + "out vec4 v_diffuse;\n" + pFlat + "out vec4 v_specular;\n";
  // Only stages that sample a texture get an interpolated coordinate, so unsampled stages cost no
  // varying.
  for (unsigned i = 0; i < key.stageCount; ++i)
    if (key.stages[i].sampled) s += "out vec4 v_tex" + Num(i) + ";\n";
  s += "void main() {\n";
  if (key.pretransformed) {
    // Screen pixels to clip space; D3D pixel centres sit on integers, GL's
    // half a pixel further on.
    s += "  float w = a_pos.w == 0.0 ? 1.0 : 1.0 / a_pos.w;\n";
    // For example, with viewport (0, 0, 640, 480) and x = 0, this gives 0.5 / 640 * 2 - 1, about
    // -0.998, the centre of the first column.
    s += "  vec2 ndc = (a_pos.xy + 0.5 - u_viewport.xy) / u_viewport.zw * 2.0 - 1.0;\n";
    // Without zeroToOne, depth in [0, 1] is remapped to GL's [-1, 1].
    s += key.zeroToOne ? "  float z = a_pos.z;\n" : "  float z = a_pos.z * 2.0 - 1.0;\n";
    // The position is multiplied back by w, so GL's perspective divide restores ndc and z while
    // the interpolation stays perspective-correct.
    s += "  gl_Position = vec4(ndc * w, z * w, w);\n";
    s += "  vec3 P = a_pos.xyz; vec3 N = vec3(0.0);\n";
  } else {
    s += "  vec3 P = (u_worldView * vec4(a_pos.xyz, 1.0)).xyz;\n";
    s += "  vec4 clip = u_projection * vec4(P, 1.0);\n";
    // One pixel spans 2 / width in NDC, so adding w / width shifts by half a pixel once divided by
    // w.
    s += "  clip.x += clip.w / u_viewport.z;\n";
    // Y is mirrored first, then shifted half a pixel in the same way using the viewport height.
    s += "  clip.y = -clip.y + clip.w / u_viewport.w;\n";
    // Applied in clip space, so z * 2 - w maps [0, w] to [-w, w] before the divide.
    if (!key.zeroToOne) s += "  clip.z = clip.z * 2.0 - clip.w;\n";
    s += "  gl_Position = clip;\n";
    s += key.hasNormal ? "  vec3 N = u_normalMatrix * a_normal;\n" : "  vec3 N = vec3(0.0);\n";
    // The length check keeps normalize() from being called on a zero normal.
    if (key.normalizeNormals && key.hasNormal) s += "  N = length(N) > 0.0 ? normalize(N) : N;\n";
  }
  if (key.lighting && !key.pretransformed) {
    GenerateLighting(key, s);
  } else {
    s += key.hasDiffuse ? "  v_diffuse = a_diffuse;\n" : "  v_diffuse = vec4(1.0);\n";
    s += key.hasSpecular ? "  v_specular = a_specular;\n" : "  v_specular = vec4(0.0);\n";
  }
  for (unsigned i = 0; i < key.stageCount; ++i) {
    const FFStageKey& st = key.stages[i];
    if (!st.sampled) continue;
    std::string tc = TexInput(key, st);
    // A coordinate transform is skipped for pretransformed vertices, even when the stage asks for
    // one.
    if (st.transformCount && !key.pretransformed) tc = "u_texMatrix[" + Num(i) + "] * " + tc;
    s += "  v_tex" + Num(i) + " = " + tc + ";\n";
  }
  s += "}\n";
  return s;
}

namespace {

// An argument's value as a vec4 expression.
std::string Arg(unsigned stage, uint8_t arg) {
  std::string v;
  // Only the select bits choose the source. The modifier bits are applied afterwards, and any
  // unrecognised source reads white.
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      v = "diffuse";
      break;
    case D3DTA_CURRENT:
      v = "cur";
      break;
    case D3DTA_TEXTURE:
      v = std::string("t").append(Num(stage));
      break;
    case D3DTA_TFACTOR:
      v = "u_textureFactor";
      break;
    case D3DTA_SPECULAR:
      v = "specular";
      break;
    case D3DTA_TEMP:
      v = "temp";
      break;
    default:
      v = "vec4(1.0)";
      break;
  }
  if (arg & D3DTA_ALPHAREPLICATE) v.append(".aaaa");
  // The complement wraps the replicated value, giving for example (1.0 - t0.aaaa).
  if (arg & D3DTA_COMPLEMENT) v = std::string("(1.0 - ").append(v).append(")");
  return v;
}

// The operation on three arguments; sw is ".rgb" or ".a".
std::string Op(uint8_t op, unsigned stage, const std::string& a0, const std::string& a1, const std::string& a2,
               const std::string& sw) {
  // x0 to x2 carry the swizzle. The raw arguments a0 to a2 are still used where an operation needs
  // the alpha regardless of the channel.
  std::string x1 = a1 + sw, x2 = a2 + sw, x0 = a0 + sw;
  std::string t = std::string("t").append(Num(stage));
  switch (op) {
    case D3DTOP_SELECTARG1:
      return x1;
    case D3DTOP_SELECTARG2:
      return x2;
    case D3DTOP_MODULATE:
      return x1 + " * " + x2;
    case D3DTOP_MODULATE2X:
      return x1 + " * " + x2 + " * 2.0";
    case D3DTOP_MODULATE4X:
      return x1 + " * " + x2 + " * 4.0";
    case D3DTOP_ADD:
      return x1 + " + " + x2;
    case D3DTOP_ADDSIGNED:
      return x1 + " + " + x2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X:
      return "(" + x1 + " + " + x2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT:
      return x1 + " - " + x2;
    case D3DTOP_ADDSMOOTH:
      return x1 + " + " + x2 + " - " + x1 + " * " + x2;
    case D3DTOP_BLENDDIFFUSEALPHA:
      // mix() with the weight on its third argument gives arg1 * alpha + arg2 * (1 - alpha).
      return "mix(" + x2 + ", " + x1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
      return "mix(" + x2 + ", " + x1 + ", " + t + ".a)";
    case D3DTOP_BLENDFACTORALPHA:
      return "mix(" + x2 + ", " + x1 + ", u_textureFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
      return x1 + " + " + x2 + " * (1.0 - " + t + ".a)";
    case D3DTOP_BLENDCURRENTALPHA:
      return "mix(" + x2 + ", " + x1 + ", cur.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      return x1 + " + " + a1 + ".a * " + x2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return x1 + " * " + x2 + " + " + a1 + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return x1 + " + (1.0 - " + a1 + ".a) * " + x2;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return "(1.0 - " + x1 + ") * " + x2 + " + " + a1 + ".a";
    case D3DTOP_DOTPRODUCT3: {
      std::string d = "4.0 * dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5)";
      // For the colour channels the scalar is splatted to a vec3 so it can be assigned to r.rgb.
      return sw == ".a" ? d : "vec3(" + d + ")";
    }
    case D3DTOP_MULTIPLYADD:
      return x0 + " + " + x1 + " * " + x2;
    case D3DTOP_LERP:
      return "mix(" + x2 + ", " + x1 + ", " + x0 + ")";
    default:
      return x1;  // PREMODULATE and the bump operations are not offered
  }
}

// nullptr means the test never passes and an empty string means it always passes. Any other value
// maps to a GLSL comparison.
const char* CompareOp(uint8_t func) {
  switch (func) {
    case D3DCMP_NEVER:
      return nullptr;
    case D3DCMP_LESS:
      return "<";
    case D3DCMP_EQUAL:
      return "==";
    case D3DCMP_LESSEQUAL:
      return "<=";
    case D3DCMP_GREATER:
      return ">";
    case D3DCMP_NOTEQUAL:
      return "!=";
    case D3DCMP_GREATEREQUAL:
      return ">=";
    default:
      return "";
  }
}

}  // namespace

std::string GenerateFragmentShader(const FFKey& key) {
  const char* pFlat = key.flat ? "flat " : "";
  std::string s = "#version 330 core\n";
  s += std::string(pFlat) + "in vec4 v_diffuse;\n" + pFlat + "in vec4 v_specular;\n";
  for (unsigned i = 0; i < key.stageCount; ++i)
    if (key.stages[i].sampled) s += "in vec4 v_tex" + Num(i) + ";\nuniform sampler2D u_sampler" + Num(i) + ";\n";
  s += "uniform vec4 u_textureFactor;\nuniform float u_alphaRef;\nout vec4 o_color;\n";
  s += "void main() {\n  vec4 diffuse = v_diffuse, specular = v_specular;\n";
  // cur starts as the interpolated diffuse colour, so a first stage reading CURRENT sees diffuse.
  s += "  vec4 cur = diffuse, temp = vec4(0.0), r;\n";
  for (unsigned i = 0; i < key.stageCount; ++i) {
    const FFStageKey& st = key.stages[i];
    std::string n = Num(i);
    if (st.sampled) {
      std::string uv = "v_tex" + n + ".xy";
      // The projective divide uses the last transformed component. For example, transformCount 3
      // divides xy by v_tex[2]. Below two components there is nothing to divide by.
      if (st.projected && st.transformCount >= 2)
        uv = "(" + uv + " / v_tex" + n + "[" + Num(st.transformCount - 1) + "])";
      s += "  vec4 t" + n + " = texture(u_sampler" + n + ", " + uv + ");\n";
    } else {
      // A stage without a texture reads opaque white.
      s += "  vec4 t" + n + " = vec4(1.0);\n";
    }
    std::string c0 = Arg(i, st.colorArg0), c1 = Arg(i, st.colorArg1), c2 = Arg(i, st.colorArg2);
    s += "  r.rgb = " + Op(st.colorOp, i, c0, c1, c2, ".rgb") + ";\n";
    // The dot product already fills every channel, so alpha copies it and the stage's alpha
    // operation is ignored.
    if (st.colorOp == D3DTOP_DOTPRODUCT3) {
      s += "  r.a = r.r;\n";
    } else if (st.alphaOp == D3DTOP_DISABLE) {
      s += "  r.a = cur.a;\n";
    } else {
      std::string x0 = Arg(i, st.alphaArg0), x1 = Arg(i, st.alphaArg1), x2 = Arg(i, st.alphaArg2);
      s += "  r.a = " + Op(st.alphaOp, i, x0, x1, x2, ".a") + ";\n";
    }
    // Writing to temp leaves cur unchanged for the next stage. Clamping after every stage keeps
    // values in [0, 1] between stages.
    s += std::string("  ") + (st.resultTemp ? "temp" : "cur") + " = clamp(r, 0.0, 1.0);\n";
  }
  s += "  vec4 color = cur;\n";
  // The specular add happens after all stages and only touches rgb, saturating at 1.
  if (key.specularEnable) s += "  color.rgb = min(color.rgb + specular.rgb, 1.0);\n";
  // An alphaFunc of 0 disables the test entirely.
  if (key.alphaFunc) {
    const char* pOp = CompareOp(key.alphaFunc);
    if (!pOp)
      s += "  discard;\n";
    else if (*pOp)
      s += std::string("  if (!(floor(color.a * 255.0 + 0.5) ") + pOp + " u_alphaRef)) discard;\n";
  }
  s += "  o_color = color;\n}\n";
  return s;
}

namespace {

GLuint Compile(GLenum type, const std::string& source) {
  GLuint shader = glCreateShader(type);
  const char* p = source.c_str();
  glShaderSource(shader, 1, &p, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  // On failure the log is printed along with the full generated source. The shader is deleted and
  // 0 is returned.
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "d3d9: generated shader does not compile:\n%s\n%s\n", log, source.c_str());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GLuint LinkProgram(const std::string& vertex, const std::string& fragment) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
  // If either stage fails, the one that compiled is deleted so no shader object is left behind.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting the shaders after attaching only flags them. GL frees them when the program itself is
  // deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    std::fprintf(stderr, "d3d9: generated program does not link:\n%s\n", log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

CProgramCache::~CProgramCache() { Release(); }

void CProgramCache::Release() {
  for (auto& entry : m_programs)
    if (entry.second && entry.second->uProgram) glDeleteProgram(entry.second->uProgram);
  m_programs.clear();
}

const FFProgram* CProgramCache::Get(const FFKey& key) {
  ++m_uLookups;
  auto it = m_programs.find(key);
  // A key that failed before is stored with a null program, so this returns nullptr without
  // compiling it again.
  if (it != m_programs.end()) return it->second.get();
  ++m_uCompilations;
  auto program = std::make_unique<FFProgram>();
  program->key = key;
  program->uProgram = LinkProgram(GenerateVertexShader(key), GenerateFragmentShader(key));
  if (!program->uProgram) {
    // Remembering the failure stops every later draw with this key from regenerating and
    // recompiling the shaders.
    m_programs.emplace(key, nullptr);
    return nullptr;
  }
  GLuint p = program->uProgram;
  // Uniforms that a given key did not declare return location -1, and GL ignores uniform updates
  // to -1.
  auto loc = [p](const char* pName) { return glGetUniformLocation(p, pName); };
  program->uWorldView = loc("u_worldView");
  program->uProjection = loc("u_projection");
  program->uNormalMatrix = loc("u_normalMatrix");
  program->uViewport = loc("u_viewport");
  program->uTexMatrix = loc("u_texMatrix");
  program->uLightDiffuse = loc("u_lightDiffuse");
  program->uLightSpecular = loc("u_lightSpecular");
  program->uLightAmbient = loc("u_lightAmbient");
  program->uLightPosition = loc("u_lightPosition");
  program->uLightDirection = loc("u_lightDirection");
  program->uLightAttenuation = loc("u_lightAttenuation");
  program->uLightSpot = loc("u_lightSpot");
  program->uMatDiffuse = loc("u_matDiffuse");
  program->uMatAmbient = loc("u_matAmbient");
  program->uMatSpecular = loc("u_matSpecular");
  program->uMatEmissive = loc("u_matEmissive");
  program->uMatPower = loc("u_matPower");
  program->uGlobalAmbient = loc("u_globalAmbient");
  program->uTextureFactor = loc("u_textureFactor");
  program->uAlphaRef = loc("u_alphaRef");
  // Sampler units can only be set on the bound program, so this call leaves p bound when Get
  // returns.
  glUseProgram(p);
  for (unsigned i = 0; i < 8; ++i) {
    GLint sampler = loc(("u_sampler" + std::to_string(i)).c_str());
    // Each sampler is tied to the texture unit with the same index as its stage.
    if (sampler >= 0) glUniform1i(sampler, (GLint)i);
  }
  const FFProgram* pResult = program.get();
  // pResult was taken before the move. The FFProgram stays at the same address inside its
  // unique_ptr until Release clears the map.
  m_programs.emplace(key, std::move(program));
  return pResult;
}

}  // namespace qvd3d
