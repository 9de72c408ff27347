// Generates the GLSL programs that stand in for the fixed-function pipeline:
// transform (or pre-transformed screen vertices), lights, texture coordinate
// sources and transforms, vertex fog in the vertex program; texture stage
// colour and alpha operations, alpha test and fog in the fragment program.
// Plain text generation; the device compiles and caches the results.

#include "platform/gfx8/gfx8_gl_local.h"

#include "platform/gfx8/gfx8.h"

#include <cstdarg>
#include <cstdio>

// ---- Internal functions ----------------------------------------------------

namespace {

// The format attribute has the compiler check the arguments against the format string, as it does
// for printf.
void _add(std::string& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Each call can add at most 511 characters, because vsnprintf cuts off what does not fit in buf.
// Long fixed text is therefore appended with += directly, and a long template with arguments has
// to be split over several calls.
void _add(std::string& s, const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  s += buf;
}

// The first disabled colour operation ends the cascade: with stage 1 disabled, stage 2 is inactive
// whatever its own words hold.
bool _stageActive(const _gfx8ProgramKey& k, uint32_t s) {
  for (uint32_t i = 0; i <= s; ++i)
    if ((k.colour[i] & 0xFF) == GFX8_TOP_DISABLE) return false;
  return true;
}

// A colour word holds the operation in bits 0-7, the first argument from bit 8, the second from
// bit 16 and the texture kind in bits 24-25. Alpha words share the layout of operation and
// arguments.
uint32_t _texKind(const _gfx8ProgramKey& k, uint32_t s) { return (k.colour[s] >> 24) & 3; }

// Does stage s read its texture in any argument or operation?
bool _stageSamples(const _gfx8ProgramKey& k, uint32_t s) {
  if (!_stageActive(k, s)) return false;
  // The select operations read one argument, so a texture named in the other does not count.
  // BLENDTEXTUREALPHA reads the texel's alpha whatever its arguments are.
  auto uses = [](uint32_t word) {
    uint32_t op = word & 0xFF;
    if (op == GFX8_TOP_BLENDTEXTUREALPHA) return true;
    bool one = op != GFX8_TOP_SELECTARG2, two = op != GFX8_TOP_SELECTARG1;
    return (one && ((word >> 8) & GFX8_TA_SELECTMASK) == GFX8_TA_TEXTURE) ||
           (two && ((word >> 16) & GFX8_TA_SELECTMASK) == GFX8_TA_TEXTURE);
  };
  // A DOTPRODUCT3 colour operation fills alpha as well, so the alpha word is never evaluated and
  // must not cause a sample.
  return uses(k.colour[s]) || ((k.colour[s] & 0xFF) != GFX8_TOP_DOTPRODUCT3 && uses(k.alpha[s]));
}

// Builds a vec4 expression from the names declared in the fragment program's main. Alpha
// replication is applied before the complement, so diffuse with both flags gives (vec4(1.0) -
// vec4(diffuse.a)). An unknown selector reads current.
std::string _arg(uint32_t a) {
  const char* base = "current";
  switch (a & GFX8_TA_SELECTMASK) {
    case GFX8_TA_DIFFUSE: base = "diffuse"; break;
    case GFX8_TA_CURRENT: base = "current"; break;
    case GFX8_TA_TEXTURE: base = "texel"; break;
    case GFX8_TA_TFACTOR: base = "uTFactor"; break;
    case GFX8_TA_SPECULAR: base = "specular"; break;
    default: break;
  }
  std::string e = base;
  if (a & GFX8_TA_ALPHAREPLICATE) e = "vec4(" + e + ".a)";
  if (a & GFX8_TA_COMPLEMENT) e = "(vec4(1.0) - " + e + ")";
  return e;
}

// Expression of operation op on vec4 arguments a1, a2 (all four channels).
std::string _op(uint32_t op) {
  // The expressions carry no outer parentheses and no final clamp: the caller wraps them before
  // taking .rgb or .a, and clamps the result to 0..1.
  switch (op) {
    case GFX8_TOP_SELECTARG1: return "a1";
    case GFX8_TOP_SELECTARG2: return "a2";
    case GFX8_TOP_MODULATE: return "a1 * a2";
    case GFX8_TOP_MODULATE2X: return "a1 * a2 * 2.0";
    case GFX8_TOP_MODULATE4X: return "a1 * a2 * 4.0";
    case GFX8_TOP_ADD: return "a1 + a2";
    case GFX8_TOP_ADDSIGNED: return "a1 + a2 - 0.5";
    case GFX8_TOP_ADDSIGNED2X: return "(a1 + a2 - 0.5) * 2.0";
    case GFX8_TOP_SUBTRACT: return "a1 - a2";
    case GFX8_TOP_ADDSMOOTH: return "a1 + a2 - a1 * a2";
    // mix(a2, a1, t) is a2 * (1 - t) + a1 * t, so in these blends the alpha weights the first
    // argument.
    case GFX8_TOP_BLENDDIFFUSEALPHA: return "mix(a2, a1, diffuse.a)";
    case GFX8_TOP_BLENDTEXTUREALPHA: return "mix(a2, a1, texel.a)";
    case GFX8_TOP_BLENDFACTORALPHA: return "mix(a2, a1, uTFactor.a)";
    case GFX8_TOP_BLENDCURRENTALPHA: return "mix(a2, a1, current.a)";
    case GFX8_TOP_MODULATEALPHA_ADDCOLOR: return "a1 + a1.a * a2";
    case GFX8_TOP_MODULATECOLOR_ADDALPHA: return "a1 * a2 + a1.a";
    // Equals the dot product of both arguments expanded from 0..1 to -1..1, since (2a - 1)(2b - 1)
    // = 4(a - 0.5)(b - 0.5). Two vectors (0.5, 0.5, 1.0) give 4 * 0.25 = 1.
    case GFX8_TOP_DOTPRODUCT3: return "vec4(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5))";
    default: return "current";
  }
}

// The table order is the encoding of the low three bits of alphaTest. The strings use a and r, the
// locals of the alpha test block in the fragment program.
const char* _cmp(uint32_t f) {
  static const char* ops[8] = {"false", "a < r", "a == r", "a <= r", "a > r", "a != r", "a >= r", "true"};
  return ops[f & 7];
}

}  // namespace

// ---- Public functions --------------------------------------------------------

std::array<uint32_t, 6 + 3 * _GFX8_GL_STAGES> _gfx8ProgramKey::words() const {
  // Flattens every field the two generators read, so keys with equal words give equal programs. A
  // new field that changes the text needs a place here and a larger array.
  std::array<uint32_t, 6 + 3 * _GFX8_GL_STAGES> w{};
  w[0] = fvf;
  w[1] = lighting;
  w[2] = lightKinds;
  w[3] = fog;
  w[4] = alphaTest;
  w[5] = misc;
  for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s) {
    w[6 + s] = colour[s];
    w[6 + _GFX8_GL_STAGES + s] = alpha[s];
    w[6 + 2 * _GFX8_GL_STAGES + s] = coords[s];
  }
  return w;
}

// Writes the vertex program for a key. It has to be paired with the fragment program of the same
// key, because both derive their shared variables from it.
std::string _gfx8VertexSource(const _gfx8ProgramKey& k) {
  std::string s = "#version 330 core\n";
  bool rhw = (k.fvf & GFX8_FVF_POSITION_MASK) == GFX8_FVF_XYZRHW;
  bool normal = (k.fvf & GFX8_FVF_NORMAL) != 0;
  bool diffuse = (k.fvf & GFX8_FVF_DIFFUSE) != 0;
  bool specular = (k.fvf & GFX8_FVF_SPECULAR) != 0;
  uint32_t sets = gfx8FvfTexCount(k.fvf);
  // Locations are fixed whatever the format contains: 0 position, 1 normal, 2 diffuse, 3 specular,
  // 4 and up the texture coordinate sets. Vertex attribute setup has to use the same numbers.
  s += "layout(location = 0) in vec4 aPos;\n";
  if (normal) s += "layout(location = 1) in vec3 aNormal;\n";
  if (diffuse) s += "layout(location = 2) in vec4 aDiffuse;\n";
  if (specular) s += "layout(location = 3) in vec4 aSpecular;\n";
  for (uint32_t t = 0; t < sets; ++t) _add(s, "layout(location = %u) in vec4 aTex%u;\n", 4 + t, t);
  // The array sizes are literals, so _GFX8_GL_LIGHTS may not exceed 8 nor _GFX8_GL_STAGES exceed
  // 4. Uniforms a variant does not use can be dropped by the linker and then have no location.
  s += "uniform mat4 uWorldView;\nuniform mat4 uProj;\nuniform mat3 uNormalMat;\n"
       "uniform vec4 uViewport;\nuniform mat4 uTexMat[4];\n"
       "uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;\nuniform float uMatPower;\n"
       "uniform vec4 uAmbient;\nuniform vec3 uFogParams;\n"
       "uniform vec3 uLightPos[8], uLightDir[8], uLightAtt[8], uLightSpot[8];\n"
       "uniform vec4 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8];\nuniform float uLightRange[8];\n"
       "out float vFog;\nout float vEyeW;\n";
  // Bit 2 of misc selects flat shading. The fragment program makes the same choice, as the
  // qualifiers of both sides must match.
  s += (k.misc & 4) ? "flat out vec4 vDiffuse;\nflat out vec4 vSpecular;\n"
                    : "out vec4 vDiffuse;\nout vec4 vSpecular;\n";
  // The fragment program declares its inputs by the same _stageSamples test, which keeps the two
  // interfaces equal.
  for (uint32_t t = 0; t < _GFX8_GL_STAGES; ++t)
    if (_stageSamples(k, t)) _add(s, "out vec4 vTex%u;\n", t);
  s += "void main() {\n";
  s += diffuse ? "  vec4 inDiffuse = aDiffuse;\n" : "  vec4 inDiffuse = vec4(1.0);\n";
  s += specular ? "  vec4 inSpecular = aSpecular;\n" : "  vec4 inSpecular = vec4(0.0);\n";
  // Without a normal N stays zero, so every N.L term is 0. It is also left out of the normalize
  // step below, whose result would be undefined for a zero vector.
  s += normal ? "  vec3 N = uNormalMat * aNormal;\n" : "  vec3 N = vec3(0.0);\n";
  // aPos.w holds 1/w. Multiplying by the recovered w cancels GL's divide but keeps interpolation
  // perspective-correct. With a 640 wide viewport at 0, x = 319.5 gives 320 * 2 / 640 - 1 = 0, the
  // centre.
  if (rhw) {
    // Screen pixels with centres on integers: shift by half a pixel into GL's rule.
    s += "  float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;\n"
         "  vec2 ndc = (aPos.xy + 0.5 - uViewport.xy) * 2.0 / uViewport.zw - 1.0;\n"
         "  gl_Position = vec4(ndc * w, (2.0 * aPos.z - 1.0) * w, w);\n"
         "  vec3 P = vec3(0.0);\n";
  } else {
    // Offsets are scaled by c.w because the divide comes later: c.w / 640 ends as 1/640, half a
    // pixel of a range 2 wide. Depth 0 becomes -c.w and depth c.w stays c.w.
    s += "  vec4 eye = uWorldView * vec4(aPos.xyz, 1.0);\n"
         "  vec3 P = eye.xyz;\n"
         "  vec4 c = uProj * eye;\n"
         // Half-pixel shift, y down the frame, depth 0..1 into GL's -1..1.
         "  c.x += c.w / uViewport.z;\n"
         "  c.y = -c.y + c.w / uViewport.w;\n"
         "  c.z = 2.0 * c.z - c.w;\n"
         "  gl_Position = c;\n";
  }
  s += "  vEyeW = gl_Position.w;\n";
  if ((k.lighting & 8) && normal) s += "  N = normalize(N);\n";
  if (k.lighting && !rhw) {
    // Bits 4-5 and 6-7 select the diffuse and ambient source, bit 8 allows vertex colours at all:
    // 0x150 has 1, 1 and on. A source the vertex format lacks falls back to the material.
    uint32_t dsrc = (k.lighting >> 4) & 3, asrc = (k.lighting >> 6) & 3;
    bool cv = (k.lighting >> 8) & 1;
    auto src = [&](uint32_t which, const char* mat) -> std::string {
      if (cv && which == GFX8_MCS_COLOR1 && diffuse) return "inDiffuse";
      if (cv && which == GFX8_MCS_COLOR2 && specular) return "inSpecular";
      return mat;
    };
    _add(s, "  vec4 Md = %s;\n  vec4 Ma = %s;\n", src(dsrc, "uMatDiffuse").c_str(),
         src(asrc, "uMatAmbient").c_str());
    s += "  vec3 amb = vec3(0.0), dif = vec3(0.0), spe = vec3(0.0);\n";
    // The eye sits at the origin looking along +z, so -P points to the viewer. Without bit 2 one
    // constant direction serves all vertices.
    s += (k.lighting & 4) ? "  vec3 V = normalize(-P);\n" : "  vec3 V = vec3(0.0, 0.0, -1.0);\n";
    for (uint32_t i = 0; i < _GFX8_GL_LIGHTS; ++i) {
      // Two bits per light: 0 off, 3 directional, 2 spot, otherwise a point light. 0x0D makes
      // light 0 a point light and light 1 directional.
      uint32_t kind = (k.lightKinds >> (2 * i)) & 3;
      if (!kind) continue;
      s += "  {\n";
      if (kind == 3) {
        _add(s, "    vec3 L = -normalize(uLightDir[%u]);\n    float att = 1.0;\n", i);
      } else {
        // Attenuation is cut to 0 beyond the range. With factors (1, 0, 0.01) and d = 10 inside
        // it, den is 2 and att 0.5. A vertex at the light's own position gets a fixed direction
        // instead of a division by zero.
        _add(s,
             "    vec3 Lv = uLightPos[%u] - P;\n    float d = length(Lv);\n    vec3 L = d > 0.0 ? Lv / d : "
             "vec3(0.0, 0.0, -1.0);\n"
             "    float den = uLightAtt[%u].x + uLightAtt[%u].y * d + uLightAtt[%u].z * d * d;\n"
             "    float att = d <= uLightRange[%u] ? 1.0 / max(den, 1e-6) : 0.0;\n",
             i, i, i, i, i);
        // uLightSpot holds the inner cosine, the outer cosine and the falloff exponent. With 0.9,
        // 0.5 and 1, rho = 0.7 gives 0.2 / 0.4 = 0.5. The two comparisons come first, so pow only
        // sees a positive base.
        if (kind == 2)
          _add(s,
               "    float rho = dot(-L, normalize(uLightDir[%u]));\n"
               "    float spot = rho > uLightSpot[%u].x ? 1.0 : (rho <= uLightSpot[%u].y ? 0.0 :\n"
               "      pow((rho - uLightSpot[%u].y) / max(uLightSpot[%u].x - uLightSpot[%u].y, 1e-6), "
               "uLightSpot[%u].z));\n"
               "    att *= spot;\n",
               i, i, i, i, i, i, i);
      }
      _add(s,
           "    amb += att * uLightAmbient[%u].rgb;\n"
           "    float nl = max(dot(N, L), 0.0);\n"
           "    dif += att * nl * uLightDiffuse[%u].rgb;\n",
           i, i);
      if (k.lighting & 2)
        _add(s,
             "    if (nl > 0.0) spe += att * pow(max(dot(N, normalize(L + V)), 0.0), uMatPower) * "
             "uLightSpecular[%u].rgb;\n",
             i);
      s += "  }\n";
    }
    s += "  vDiffuse = vec4(clamp(uMatEmissive.rgb + Ma.rgb * (uAmbient.rgb + amb) + Md.rgb * dif, 0.0, 1.0), "
         "clamp(Md.a, 0.0, 1.0));\n";
    s += (k.lighting & 2) ? "  vSpecular = vec4(clamp(spe * uMatSpecular.rgb, 0.0, 1.0), inSpecular.a);\n"
                          : "  vSpecular = vec4(0.0, 0.0, 0.0, inSpecular.a);\n";
  } else {
    s += "  vDiffuse = inDiffuse;\n  vSpecular = inSpecular;\n";
  }
  // Vertex fog (transformed vertices only); otherwise the specular alpha.
  uint32_t vmode = (k.fog >> 3) & 3, tmode = (k.fog >> 1) & 3;
  // Bits 1-2 of fog are the per-pixel mode, bits 3-4 the vertex mode. The per-pixel mode wins:
  // vertex fog is worked out only when it is NONE.
  if (k.fog && tmode == GFX8_FOG_NONE && vmode != GFX8_FOG_NONE && !rhw) {
    s += (k.fog & 32) ? "  float fd = length(P);\n" : "  float fd = abs(P.z);\n";
    // Kept finite and in 0..1 before it is interpolated: an infinite factor
    // (fog end at its start) would turn into NaN across the triangle.
    if (vmode == GFX8_FOG_LINEAR)
      s += "  vFog = clamp((uFogParams.y - fd) / max(uFogParams.y - uFogParams.x, 1e-6), 0.0, 1.0);\n";
    if (vmode == GFX8_FOG_EXP) s += "  vFog = clamp(exp(-uFogParams.z * fd), 0.0, 1.0);\n";
    if (vmode == GFX8_FOG_EXP2)
      s += "  vFog = clamp(exp(-(uFogParams.z * fd) * (uFogParams.z * fd)), 0.0, 1.0);\n";
  } else {
    s += specular ? "  vFog = inSpecular.a;\n" : "  vFog = 1.0;\n";
  }
  // Texture coordinates per sampling stage.
  for (uint32_t t = 0; t < _GFX8_GL_STAGES; ++t) {
    if (!_stageSamples(k, t)) continue;
    // For example 0x1321 is set 1, generator 2, count 3, with bit 12 asking for the projective
    // divide done in the fragment program. A generator other than 0 takes the place of the set.
    uint32_t set = k.coords[t] & 0xF, gen = (k.coords[t] >> 4) & 0xF, count = (k.coords[t] >> 8) & 7;
    std::string in;
    if (gen == 1) in = "vec4(N, 1.0)";
    else if (gen == 2) in = "vec4(P, 1.0)";
    else if (gen == 3)
      in = (k.misc & 2) ? "vec4(reflect(normalize(P), N), 1.0)" : "vec4(reflect(vec3(0.0, 0.0, 1.0), N), 1.0)";
    else if (set < sets) {
      // The component after the last one supplied is 1, so for a 2D set the translation of uTexMat
      // comes from its third column.
      uint32_t n = gfx8FvfTexSize(k.fvf, set);
      if (n == 1) _add(in, "vec4(aTex%u.x, 1.0, 0.0, 0.0)", set);
      if (n == 2) _add(in, "vec4(aTex%u.xy, 1.0, 0.0)", set);
      if (n == 3) _add(in, "vec4(aTex%u.xyz, 1.0)", set);
      if (n == 4) _add(in, "aTex%u", set);
    } else {
      in = "vec4(0.0, 0.0, 0.0, 1.0)";
    }
    if (count) _add(s, "  vTex%u = uTexMat[%u] * %s;\n", t, t, in.c_str());
    else _add(s, "  vTex%u = %s;\n", t, in.c_str());
  }
  s += "}\n";
  return s;
}

std::string _gfx8FragmentSource(const _gfx8ProgramKey& k) {
  std::string s = "#version 330 core\n";
  s += "in float vFog;\nin float vEyeW;\n"
       "uniform vec4 uTFactor;\nuniform vec3 uFogColor;\nuniform vec3 uFogParams;\n"
       "uniform float uFogUseW;\nuniform float uAlphaRef;\n";
  s += (k.misc & 4) ? "flat in vec4 vDiffuse;\nflat in vec4 vSpecular;\n"
                    : "in vec4 vDiffuse;\nin vec4 vSpecular;\n";
  for (uint32_t t = 0; t < _GFX8_GL_STAGES; ++t) {
    if (!_stageSamples(k, t)) continue;
    _add(s, "in vec4 vTex%u;\n", t);
    uint32_t kind = _texKind(k, t);
    if (kind == _GFX8_TEX_2D) _add(s, "uniform sampler2D uTex%u;\n", t);
    if (kind == _GFX8_TEX_CUBE) _add(s, "uniform samplerCube uTex%u;\n", t);
  }
  // current starts as the diffuse colour, which is also the output when no stage is active.
  s += "out vec4 oColour;\nvoid main() {\n"
       "  vec4 diffuse = vDiffuse;\n  vec4 specular = vSpecular;\n"
       "  vec4 current = diffuse;\n  vec4 texel = vec4(0.0, 0.0, 0.0, 1.0);\n";
  for (uint32_t t = 0; t < _GFX8_GL_STAGES; ++t) {
    if (!_stageActive(k, t)) break;
    uint32_t cop = k.colour[t] & 0xFF, aop = k.alpha[t] & 0xFF;
    _add(s, "  {\n");
    if (_stageSamples(k, t)) {
      uint32_t kind = _texKind(k, t), count = (k.coords[t] >> 8) & 7;
      bool projected = (k.coords[t] >> 12) & 1;
      std::string c = "vTex" + std::to_string(t);
      // Divides by the last transformed coordinate: count 3 divides by z, count 4 by w.
      if (projected && count >= 2) _add(s, "    vec4 tc = %s / %s.%c;\n", c.c_str(), c.c_str(), "xyzw"[count - 1]);
      else _add(s, "    vec4 tc = %s;\n", c.c_str());
      if (kind == _GFX8_TEX_2D) _add(s, "    texel = texture(uTex%u, tc.xy);\n", t);
      else if (kind == _GFX8_TEX_CUBE) _add(s, "    texel = texture(uTex%u, tc.xyz);\n", t);
      else s += "    texel = vec4(0.0, 0.0, 0.0, 1.0);\n";
    }
    _add(s, "    vec4 a1 = %s;\n    vec4 a2 = %s;\n", _arg(k.colour[t] >> 8).c_str(),
         _arg(k.colour[t] >> 16).c_str());
    _add(s, "    vec3 rgb = clamp((%s).rgb, 0.0, 1.0);\n", _op(cop).c_str());
    if (cop == GFX8_TOP_DOTPRODUCT3) {
      s += "    current = vec4(rgb, rgb.r);\n";
    } else {
      // current is not assigned until the end of the block, so the alpha operation still sees the
      // previous stage's result. A disabled alpha operation passes the previous alpha on.
      if (aop == GFX8_TOP_DISABLE) {
        s += "    float alpha = current.a;\n";
      } else {
        _add(s, "    a1 = %s;\n    a2 = %s;\n", _arg(k.alpha[t] >> 8).c_str(), _arg(k.alpha[t] >> 16).c_str());
        _add(s, "    float alpha = clamp((%s).a, 0.0, 1.0);\n", _op(aop).c_str());
      }
      s += "    current = vec4(rgb, alpha);\n";
    }
    s += "  }\n";
  }
  if (k.misc & 1) s += "  current.rgb = min(current.rgb + specular.rgb, vec3(1.0));\n";
  if (k.alphaTest) {
    // Alpha is rounded to a whole 0..255 step so that equality tests work: 0.5 becomes 128.
    // uAlphaRef has to be on that same scale.
    _add(s, "  { float a = floor(current.a * 255.0 + 0.5); float r = uAlphaRef; if (!(%s)) discard; }\n",
         _cmp(k.alphaTest & 7));
  }
  if (k.fog) {
    uint32_t tmode = (k.fog >> 1) & 3;
    if (tmode != GFX8_FOG_NONE) {
      // The distance is either the interpolated clip w or the window depth in 0..1, so the fog
      // start, end and density must be in the units uFogUseW selects.
      s += "  float fd = uFogUseW > 0.5 ? vEyeW : gl_FragCoord.z;\n  float f = 1.0;\n";
      if (tmode == GFX8_FOG_LINEAR) s += "  f = (uFogParams.y - fd) / max(uFogParams.y - uFogParams.x, 1e-6);\n";
      if (tmode == GFX8_FOG_EXP) s += "  f = exp(-uFogParams.z * fd);\n";
      if (tmode == GFX8_FOG_EXP2) s += "  f = exp(-(uFogParams.z * fd) * (uFogParams.z * fd));\n";
    } else {
      s += "  float f = vFog;\n";
    }
    // A factor of 1 keeps the pixel's colour and 0 gives pure fog. Alpha is left alone.
    s += "  current.rgb = mix(uFogColor, current.rgb, clamp(f, 0.0, 1.0));\n";
  }
  s += "  oColour = current;\n}\n";
  return s;
}
