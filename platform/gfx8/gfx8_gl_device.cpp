// OpenGL 3.3 core device of gfx8 (libepoxy for the entry points, SDL2 for the
// window and the context; headless through SDL's offscreen driver on Mesa):
// generated programs, fixed-function states, drawing and the frame. The frame
// is drawn into an off-screen target whose row 0 is the top row; presenting
// copies it into the "front" target (the screen grab reads that) and shows it
// in the window through the gamma ramp, scaled to the window with its aspect
// kept (black bars beside or above it).

#include "platform/gfx8/gfx8_gl_device_local.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// ---- Internal functions ----------------------------------------------------

namespace {

// 256 << 20 is 268,435,456 bytes: glibc gives the top of the heap back to the kernel once more
// than this lies free there.
constexpr int kHeapKept = 256 << 20;            // free heap kept by the process
// 32 << 20 is 33,554,432 bytes, so a block of a few megabytes comes from the kept heap and stays
// mapped after it is freed.
constexpr int kHeapBlockFromKernel = 32 << 20;  // smallest block mapped on its own

// Makes a full-target quad without a vertex buffer: gl_VertexID picks one of four corners in
// triangle strip order, and p * 0.5 + 0.5 turns corner (-1, -1) into coordinate (0, 0) and (1, 1)
// into (1, 1). It has to be drawn as a strip of four vertices.
const char* _quadVs =
    "#version 330 core\n"
    "const vec2 p[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));\n"
    "out vec2 vUv;\n"
    "void main() { vUv = p[gl_VertexID] * 0.5 + 0.5; gl_Position = vec4(p[gl_VertexID], 0.0, 1.0); }\n";
// Applies the gamma ramp; rows are turned over so the window shows the top row on top.
const char* _gammaFs =
    "#version 330 core\n"
    "in vec2 vUv;\nuniform sampler2D uFrame;\nuniform usampler2D uRamp;\nout vec4 oColour;\n"
    "void main() {\n"
    "  vec4 c = texture(uFrame, vec2(vUv.x, 1.0 - vUv.y));\n"
    "  ivec3 i = ivec3(clamp(floor(c.rgb * 255.0 + 0.5), 0.0, 255.0));\n"
    "  uint r = texelFetch(uRamp, ivec2(i.r, 0), 0).r >> 8;\n"
    "  uint g = texelFetch(uRamp, ivec2(i.g, 0), 0).g >> 8;\n"
    "  uint b = texelFetch(uRamp, ivec2(i.b, 0), 0).b >> 8;\n"
    "  oColour = vec4(vec3(float(r), float(g), float(b)) / 255.0, 1.0);\n"
    "}\n";

GLenum _glCompare(uint32_t f) {
  static const GLenum m[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                              GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return m[f & 7];
}

GLenum _glBlend(uint32_t b) {
  switch (b) {
    case GFX8_BLEND_ZERO: return GL_ZERO;
    case GFX8_BLEND_ONE: return GL_ONE;
    case GFX8_BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case GFX8_BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case GFX8_BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case GFX8_BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case GFX8_BLEND_DESTALPHA: return GL_DST_ALPHA;
    case GFX8_BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case GFX8_BLEND_DESTCOLOR: return GL_DST_COLOR;
    case GFX8_BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case GFX8_BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    // A factor without a case counts as one, so a stray state value does not reach glBlendFunc as
    // an invalid enum.
    default: return GL_ONE;
  }
}

// Hands one warning line to the host's log, if it gave one.
void _warn(const gfx8Imports& imports, const char* format, ...) __attribute__((format(printf, 2, 3)));
void _warn(const gfx8Imports& imports, const char* format, ...) {
  if (!imports.log) return;
  // Holds a whole 2048-byte GL log and the words before it; vsnprintf cuts off whatever is longer.
  char line[2304];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  imports.log(imports.logContext, line);
}

}  // namespace

GLenum _gfx8GlPrimitive(uint32_t t) {
  switch (t) {
    case GFX8_PT_POINTLIST: return GL_POINTS;
    case GFX8_PT_LINELIST: return GL_LINES;
    case GFX8_PT_LINESTRIP: return GL_LINE_STRIP;
    case GFX8_PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case GFX8_PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    // Triangle lists have no case of their own and end here, together with values that name no
    // primitive.
    default: return GL_TRIANGLES;
  }
}

// The attributes are read when the context is created, so they have to be set before that call. On
// failure *out is null and the window is left to the caller.
bool _gfx8GlMakeContext(SDL_Window* window, SDL_GLContext* out) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  *out = SDL_GL_CreateContext(window);
  return *out != nullptr;
}

// ---- The device ------------------------------------------------------------

gfx8Result _gfx8GlDevice::open(const _gfx8GlProbe& probe) {
  // A maximum of 1 means one sample along the axis, which is no anisotropic filtering at all.
  _hasAniso = probe.maxAniso > 1.0f;
  // Mesa's software rasterizer takes the memory of each frame's bins (some
  // 60 kB a state change) from the heap and frees it once the frame is drawn.
  // glibc handed a heap top of over 128 kB back to the kernel, so every frame
  // faulted the same megabytes in again: most of what a change of texture
  // cost. The process keeps its heap instead, and takes no blocks of a
  // frame's sizes from the kernel.
  mallopt(M_TRIM_THRESHOLD, kHeapKept);
  // Setting a threshold by hand also stops glibc from adjusting it as large blocks are freed, so
  // both values hold for the life of the process.
  mallopt(M_MMAP_THRESHOLD, kHeapBlockFromKernel);
  if (_params.window) {
    // A window handed in stays the caller's: _ownWindow is not set here, and _shutdown destroys
    // the window only when it is.
    _window = static_cast<SDL_Window*>(_params.window);
  } else {
    _window =
        SDL_CreateWindow("gfx8", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(_params.backBufferWidth),
                         int(_params.backBufferHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    _ownWindow = true;
  }
  // The window is tested first, so no context is asked for on a null one. A window made above is
  // left for _shutdown to destroy.
  if (!_window || !_gfx8GlMakeContext(_window, &_context)) return GFX8_ERR_NOTAVAILABLE;
  SDL_GL_MakeCurrent(_window, _context);
  // Vsync only when asked: a frame limit is the loop's, not the display's.
  SDL_GL_SetSwapInterval(int(_swapInterval));
  _open = true;
  GLsizei w = GLsizei(_params.backBufferWidth), h = GLsizei(_params.backBufferHeight);
  // X formats have no destination alpha: an RGB target reads 1 there, as blending expects.
  GLenum colourFormat = _params.backBufferFormat == GFX8_FMT_A8R8G8B8 ? GL_RGBA8 : GL_RGB8;
  // Makes one colour target of the back buffer's size and leaves its framebuffer bound, which the
  // completeness test at its end relies on. Depth goes to the one _backDepth, so just one call may
  // ask for it.
  auto makeTarget = [&](GLuint* fbo, GLuint* tex, GLenum internal, bool depth) {
    GLC(glGenTextures(1, tex));
    GLC(glBindTexture(GL_TEXTURE_2D, *tex));
    GLC(glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
    // The texture has a single level, and GL's default minification filter wants mipmaps: without
    // this it would be incomplete and sample as black in the gamma pass, which takes the sampler
    // objects off.
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    GLC(glGenFramebuffers(1, fbo));
    GLC(glBindFramebuffer(GL_FRAMEBUFFER, *fbo));
    GLC(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *tex, 0));
    if (depth) {
      GLC(glGenRenderbuffers(1, &_backDepth));
      GLC(glBindRenderbuffer(GL_RENDERBUFFER, _backDepth));
      GLC(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h));
      GLC(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _backDepth));
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  };
  // The front copy has the back buffer's format, so that presenting copies
  // it as it is rather than drawing it.
  if (!makeTarget(&_backFbo, &_backColour, colourFormat, _params.enableAutoDepthStencil != 0) ||
      !makeTarget(&_frontFbo, &_frontColour, colourFormat, false) ||
      !makeTarget(&_showFbo, &_showColour, GL_RGBA8, false))
    return GFX8_ERR_OUTOFVIDEOMEMORY;
  // makeTarget bound its framebuffers past _bindFbo. A value that names none of them makes the
  // next _bindFbo call GL instead of trusting a stale record.
  _boundFbo = ~0u;
  // The first frames are black, as a new device shows.
  for (GLuint fbo : {_frontFbo, _showFbo, _backFbo}) {
    _bindFbo(fbo);
    GLC(glClearColor(0, 0, 0, 1));
    GLC(glClearDepth(1.0));
    GLC(glClear(GL_COLOR_BUFFER_BIT | (fbo == _backFbo ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0)));
  }
  GLC(glGenVertexArrays(1, &_vao));
  // A core context draws nothing without a vertex array bound, even when the shader reads no
  // attributes. The gamma quad uses this one, so the attributes set up in _vao do not come into
  // play.
  GLC(glGenVertexArrays(1, &_emptyVao));
  GLC(glBindVertexArray(_vao));
  GLC(glGenSamplers(GLsizei(_GFX8_GL_STAGES), _samplers));
  // A sampler object bound to a unit overrides the filter and wrap settings of whatever texture is
  // bound there, so passes that want the texture's own settings have to unbind it first.
  for (uint32_t i = 0; i < _GFX8_GL_STAGES; ++i) GLC(glBindSampler(i, _samplers[i]));
  // Flat shading takes the first vertex of each triangle, as the renderer's device did.
  GLC(glProvokingVertex(GL_FIRST_VERTEX_CONVENTION));
  // Rows are packed without padding. GL's default of 4 would misread images whose row length in
  // bytes is no multiple of four, such as a row of 3 two-byte texels (6 bytes, read as 8).
  GLC(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
  GLC(glPixelStorei(GL_PACK_ALIGNMENT, 1));
  GLC(glGenTextures(1, &_rampTex));
  _gammaProgram = _compile(_quadVs, _gammaFs);
  if (!_gammaProgram) return GFX8_ERR_NOTAVAILABLE;
  GLC(glUseProgram(_gammaProgram));
  // The units belong to the program and stay with it, so they are set once here: the frame on unit
  // 0 and the ramp on unit 1, where _doPresent binds them.
  GLC(glUniform1i(glGetUniformLocation(_gammaProgram, "uFrame"), 0));
  GLC(glUniform1i(glGetUniformLocation(_gammaProgram, "uRamp"), 1));
  _gl.program = _gammaProgram;
  // A GL error still pending from the steps above makes the whole opening fail.
  return glGetError() == GL_NO_ERROR ? GFX8_OK : GFX8_ERR_NOTAVAILABLE;
}

// Without a context there is nothing to set yet: open() passes _swapInterval on once it has one.
void _gfx8GlDevice::_doSwapInterval() {
  if (!_context) return;
  _current();
  SDL_GL_SetSwapInterval(int(_swapInterval));
}

// Takes the device down in order of dependence: held draws, resources, GL objects, context,
// window. With _batchCount at 0 a flush set off by a texture's release just clears the held states
// and draws nothing. It also copes with an open() that stopped halfway.
void _gfx8GlDevice::_shutdown() {
  _batchCount = 0;  // the window goes: what is held is never seen
  _checkDraws.clear();
  _releaseAll();  // resources lose their GL objects while the context lives
  if (_context) {
    _current();
    if (_heldVbo) glDeleteBuffers(1, &_heldVbo);
    if (_checkFbo) glDeleteFramebuffers(1, &_checkFbo);
    if (_checkColour) glDeleteTextures(1, &_checkColour);
    if (_checkDepth) glDeleteRenderbuffers(1, &_checkDepth);
    // Zeroed because the batching code makes these objects when it finds 0; an old name would be
    // taken for a live object.
    _heldVbo = _checkFbo = _checkColour = _checkDepth = 0;
    for (auto& [key, p] : _programs) glDeleteProgram(p->id);
    _programs.clear();
    // Points into _programs, which was just emptied; _prepare would otherwise compare keys and
    // hand back a freed program.
    _lastProgram = nullptr;
    GLuint tex[] = {_backColour, _frontColour, _showColour, _rampTex};
    // GL skips names that are 0, so targets a failed open() never made need no test here, nor does
    // an _rtFbo that was never used.
    glDeleteTextures(4, tex);
    GLuint fbos[] = {_backFbo, _frontFbo, _showFbo, _rtFbo};
    glDeleteFramebuffers(4, fbos);
    glDeleteRenderbuffers(1, &_backDepth);
    glDeleteSamplers(GLsizei(_GFX8_GL_STAGES), _samplers);
    glDeleteVertexArrays(1, &_vao);
    glDeleteVertexArrays(1, &_emptyVao);
    if (_gammaProgram) glDeleteProgram(_gammaProgram);
    SDL_GL_MakeCurrent(_window, nullptr);
    SDL_GL_DeleteContext(_context);
    _context = nullptr;
  }
  if (_ownWindow && _window) SDL_DestroyWindow(_window);
  _window = nullptr;
}

// Compiles and links one program and returns its name, or 0 after handing GL's log to the host.
// Both stages are compiled before either is tested, so errors in both get reported, and a stage
// that did compile is freed when the other fails.
GLuint _gfx8GlDevice::_compile(const char* vs, const char* fs) {
  auto stage = [&](GLenum kind, const char* src) -> GLuint {
    GLuint sh = GLC(glCreateShader(kind));
    GLC(glShaderSource(sh, 1, &src, nullptr));
    GLC(glCompileShader(sh));
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetShaderInfoLog(sh, sizeof log, nullptr, log);
      _warn(_imports, "gfx8: shader does not compile: %s\n", log);
      glDeleteShader(sh);
      return 0;
    }
    return sh;
  };
  GLuint v = stage(GL_VERTEX_SHADER, vs), f = stage(GL_FRAGMENT_SHADER, fs);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  GLuint p = GLC(glCreateProgram());
  GLC(glAttachShader(p, v));
  GLC(glAttachShader(p, f));
  GLC(glLinkProgram(p));
  // A shader attached to a program is just marked by this and goes away with the program, so
  // nothing has to keep track of the two stages.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    _warn(_imports, "gfx8: program does not link: %s\n", log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Finds the program of a key or generates, builds and keeps it. A key whose program fails to build
// is not stored: this returns null, and the next draw with the same key tries again and logs
// again.
_gfx8GlProgram* _gfx8GlDevice::_program(const _gfx8ProgramKey& key) {
  auto it = _programs.find(key);
  if (it != _programs.end()) return it->second.get();
  std::string vs = _gfx8VertexSource(key), fs = _gfx8FragmentSource(key);
  auto p = std::make_unique<_gfx8GlProgram>();
  p->id = _compile(vs.c_str(), fs.c_str());
  if (!p->id) return nullptr;
  GLuint id = p->id;
  // Gives -1 for a uniform the generated source lacks or does not use. GL ignores uploads to -1,
  // so the tests for it elsewhere save calls and are not needed for the result.
  auto loc = [&](const char* name) { return glGetUniformLocation(id, name); };
  p->uWorldView = loc("uWorldView");
  p->uProj = loc("uProj");
  p->uNormalMat = loc("uNormalMat");
  p->uViewport = loc("uViewport");
  p->uTexMat = loc("uTexMat");
  p->uMatDiffuse = loc("uMatDiffuse");
  p->uMatAmbient = loc("uMatAmbient");
  p->uMatSpecular = loc("uMatSpecular");
  p->uMatEmissive = loc("uMatEmissive");
  p->uMatPower = loc("uMatPower");
  p->uAmbient = loc("uAmbient");
  p->uFogParams = loc("uFogParams");
  p->uFogColor = loc("uFogColor");
  p->uFogUseW = loc("uFogUseW");
  p->uAlphaRef = loc("uAlphaRef");
  p->uTFactor = loc("uTFactor");
  p->uLightPos = loc("uLightPos");
  p->uLightDir = loc("uLightDir");
  p->uLightAtt = loc("uLightAtt");
  p->uLightSpot = loc("uLightSpot");
  p->uLightDiffuse = loc("uLightDiffuse");
  p->uLightSpecular = loc("uLightSpecular");
  p->uLightAmbient = loc("uLightAmbient");
  p->uLightRange = loc("uLightRange");
  // glUniform1i acts on the program in use, so the new one is made current before its texture
  // units are set, and _gl.program has to follow or _prepare would skip a needed switch later.
  GLC(glUseProgram(id));
  _gl.program = id;
  for (uint32_t t = 0; t < _GFX8_GL_STAGES; ++t) {
    char name[16];
    std::snprintf(name, sizeof name, "uTex%u", t);
    GLint l = loc(name);
    if (l >= 0) GLC(glUniform1i(l, GLint(t)));
  }
  // The pointer is taken before the move. The map owns the program through a unique_ptr, so its
  // address holds while the map grows, and _lastProgram may keep it.
  _gfx8GlProgram* raw = p.get();
  _programs.emplace(key, std::move(p));
  return raw;
}

// Packs the states that change the generated source into the key; values that merely feed uniforms
// stay out, so that they do not multiply programs. The key has to come in fresh: lights are or-ed
// into it, and what is switched off is not written.
void _gfx8GlDevice::_makeKey(_gfx8ProgramKey* k) {
  bool rhw = (_fvf & GFX8_FVF_POSITION_MASK) == GFX8_FVF_XYZRHW;
  k->fvf = _fvf;
  if (_rs[GFX8_RS_LIGHTING] && !rhw) {
    // Bits 0 to 3 are flags, 4 to 5 and 6 to 7 the colour sources, bit 8 the vertex colour.
    // Lighting with specular, a diffuse source of 1 and vertex colour gives 1 + 2 + 16 + 256 =
    // 275.
    k->lighting = 1 | (_rs[GFX8_RS_SPECULARENABLE] ? 2 : 0) | (_rs[GFX8_RS_LOCALVIEWER] ? 4 : 0) |
                  (_rs[GFX8_RS_NORMALIZENORMALS] ? 8 : 0) | ((_rs[GFX8_RS_DIFFUSEMATERIALSOURCE] & 3) << 4) |
                  ((_rs[GFX8_RS_AMBIENTMATERIALSOURCE] & 3) << 6) | (_rs[GFX8_RS_COLORVERTEX] ? 256 : 0);
    uint32_t slot = 0;
    // Enabled lights are packed into slots in index order, and those beyond the last slot are
    // dropped. _uploadUniforms walks the lights the same way: both loops must change together, or
    // a slot gets the kind of one light and the values of another.
    for (uint32_t i = 0; i < GFX8_MAX_LIGHTS && slot < _GFX8_GL_LIGHTS; ++i) {
      if (!_lightOn[i]) continue;
      uint32_t kind = _lights[i].type == GFX8_LIGHT_POINT ? 1 : _lights[i].type == GFX8_LIGHT_SPOT ? 2 : 3;
      // Two bits a slot, where 0 means no light. A point light at index 0 and a spot light at
      // index 5 take slots 0 and 1: 1 | (2 << 2) = 9.
      k->lightKinds |= kind << (2 * slot);
      ++slot;
    }
  }
  if (_rs[GFX8_RS_FOGENABLE])
    k->fog = 1 | ((_rs[GFX8_RS_FOGTABLEMODE] & 3) << 1) | ((_rs[GFX8_RS_FOGVERTEXMODE] & 3) << 3) |
             (_rs[GFX8_RS_RANGEFOGENABLE] ? 32 : 0);
  // The 8 marks the test as on, so a function whose low three bits are 0 still differs from no
  // test.
  if (_rs[GFX8_RS_ALPHATESTENABLE]) k->alphaTest = 8 | (_rs[GFX8_RS_ALPHAFUNC] & 7);
  k->misc = (_rs[GFX8_RS_SPECULARENABLE] ? 1 : 0) | (_rs[GFX8_RS_LOCALVIEWER] ? 2 : 0) |
            (_rs[GFX8_RS_SHADEMODE] == GFX8_SHADE_FLAT ? 4 : 0);
  for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s) {
    const uint32_t* t = _tss[s];
    // The first stage switched off ends the chain, whatever later stages hold. _heldStateIndex
    // stops at the same place, so states held as equal also give equal keys.
    if (t[GFX8_TSS_COLOROP] == GFX8_TOP_DISABLE || t[GFX8_TSS_COLOROP] >= GFX8_TOP_COUNT) break;
    uint32_t kind = _GFX8_TEX_NONE;
    if (_textures[s]) kind = _textures[s]->GetType() == GFX8_RTYPE_CUBETEXTURE ? _GFX8_TEX_CUBE : _GFX8_TEX_2D;
    uint32_t aop = t[GFX8_TSS_ALPHAOP] < GFX8_TOP_COUNT ? t[GFX8_TSS_ALPHAOP] : GFX8_TOP_DISABLE;
    // An operation that reads the texture of a stage without one passes the
    // current colour on, as the fixed-function device does (untextured draws
    // under the default MODULATE(TEXTURE, CURRENT) keep their vertex colour).
    auto word = [&](uint32_t op, uint32_t a1, uint32_t a2) {
      // SELECTARG1 and SELECTARG2 look at one argument each, so a texture named in the other one
      // does not count as read.
      bool reads = (op != GFX8_TOP_SELECTARG2 && (a1 & GFX8_TA_SELECTMASK) == GFX8_TA_TEXTURE) ||
                   (op != GFX8_TOP_SELECTARG1 && (a2 & GFX8_TA_SELECTMASK) == GFX8_TA_TEXTURE);
      if (kind == _GFX8_TEX_NONE && op != GFX8_TOP_DISABLE && reads)
        return uint32_t(GFX8_TOP_SELECTARG1) | (uint32_t(GFX8_TA_CURRENT) << 8);
      return op | ((a1 & 0x3F) << 8) | ((a2 & 0x3F) << 16);
    };
    // The operation fills the low byte, the arguments six bits each from bits 8 and 16, which
    // leaves bits 24 and up free for the kind of texture.
    k->colour[s] = word(t[GFX8_TSS_COLOROP], t[GFX8_TSS_COLORARG1], t[GFX8_TSS_COLORARG2]) | (kind << 24);
    k->alpha[s] = word(aop, t[GFX8_TSS_ALPHAARG1], t[GFX8_TSS_ALPHAARG2]);
    uint32_t tci = t[GFX8_TSS_TEXCOORDINDEX], ttff = t[GFX8_TSS_TEXTURETRANSFORMFLAGS];
    // Counts beyond four name no transform: taken as none.
    uint32_t count = (ttff & 7) <= 4 ? ttff & 7 : 0;
    // Set number in bits 0 to 2, the two bits from bit 16 of the index state in 4 to 5, the count
    // in 8 to 10, projection in 12. Set 1 with a count of 2 gives 1 + 512 = 513, and 4609 when
    // projected.
    k->coords[s] =
        (tci & 7) | (((tci >> 16) & 3) << 4) | (count << 8) | ((ttff & GFX8_TTFF_PROJECTED) ? 1u << 12 : 0u);
  }
}

// Sends the program what changed since it was last used. Uniforms live in each program, so the
// versions and copies seen are kept per program: one that sat out several changes catches up here
// in one go. The program must be in use already.
void _gfx8GlDevice::_uploadUniforms(_gfx8GlProgram* p) {
  bool rhw = (_fvf & GFX8_FVF_POSITION_MASK) == GFX8_FVF_XYZRHW;
  if (p->seenTransform != _versionTransform) {
    p->seenTransform = _versionTransform;
    gfx8Matrix wv = _gfx8Multiply(_transform[GFX8_TS_WORLD], _transform[GFX8_TS_VIEW]);
    // Matrices are stored by rows for row vectors. Read untransposed by GL they become columns for
    // column vectors, which is the same map, hence GL_FALSE.
    if (p->uWorldView >= 0) GLC(glUniformMatrix4fv(p->uWorldView, 1, GL_FALSE, &wv.m[0][0]));
    // Until the first upload the program's copies of the matrices hold nothing that was sent, so
    // comparing with them could wrongly skip an upload.
    bool fresh = !p->matValid;
    p->matValid = true;
    if (p->uProj >= 0 && (fresh || std::memcmp(&p->proj, &_transform[GFX8_TS_PROJECTION], sizeof p->proj) != 0)) {
      p->proj = _transform[GFX8_TS_PROJECTION];
      GLC(glUniformMatrix4fv(p->uProj, 1, GL_FALSE, &p->proj.m[0][0]));
    }
    if (p->uNormalMat >= 0) {
      // Normals go through the inverse of the upper 3x3 (row vectors: n * inverse-transpose).
      const float(*m)[4] = wv.m;
      float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1], c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2],
            c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
      float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
      float inv[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      // A world-view matrix that flattens space has no inverse; normals then pass unchanged
      // instead of turning infinite. A plain scale by 2 gives c00 = 4, det = 8 and 0.5 on the
      // diagonal.
      if (std::fabs(det) > 1e-20f) {
        float id = 1.0f / det;
        // inv = adjugate / det, written row-major.
        inv[0] = c00 * id;
        inv[1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * id;
        inv[2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * id;
        inv[3] = c01 * id;
        inv[4] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * id;
        inv[5] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * id;
        inv[6] = c02 * id;
        inv[7] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * id;
        inv[8] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * id;
      }
      // The inverse is laid out by rows, so GL is told to transpose it, unlike the matrices above.
      GLC(glUniformMatrix3fv(p->uNormalMat, 1, GL_TRUE, inv));
    }
    if (p->uTexMat >= 0 &&
        (fresh || std::memcmp(p->texMat, &_transform[GFX8_TS_TEXTURE0], sizeof p->texMat) != 0)) {
      std::memcpy(p->texMat, &_transform[GFX8_TS_TEXTURE0], sizeof p->texMat);
      GLC(glUniformMatrix4fv(p->uTexMat, 4, GL_FALSE, &p->texMat[0].m[0][0]));
    }
  }
  if (p->seenMaterial != _versionMaterial) {
    p->seenMaterial = _versionMaterial;
    // Passes the address of the first component, so r, g, b and a have to lie next to each other
    // as four floats.
    GLC(glUniform4fv(p->uMatDiffuse, 1, &_material.diffuse.r));
    GLC(glUniform4fv(p->uMatAmbient, 1, &_material.ambient.r));
    GLC(glUniform4fv(p->uMatSpecular, 1, &_material.specular.r));
    GLC(glUniform4fv(p->uMatEmissive, 1, &_material.emissive.r));
    GLC(glUniform1f(p->uMatPower, _material.power));
  }
  if (p->seenLights != _versionLights) {
    p->seenLights = _versionLights;
    // Zeroed in full, because whole arrays are sent and the slots without a light must not carry
    // stray values.
    float pos[3 * _GFX8_GL_LIGHTS] = {}, dir[3 * _GFX8_GL_LIGHTS] = {}, att[3 * _GFX8_GL_LIGHTS] = {},
                  spot[3 * _GFX8_GL_LIGHTS] = {}, dif[4 * _GFX8_GL_LIGHTS] = {}, spe[4 * _GFX8_GL_LIGHTS] = {},
                  amb[4 * _GFX8_GL_LIGHTS] = {}, range[_GFX8_GL_LIGHTS] = {};
    // Positions and directions are taken into eye space here, so a change of the view has to raise
    // _versionLights as well as _versionTransform, or the lights stay where the old view put them.
    const gfx8Matrix& v = _transform[GFX8_TS_VIEW];
    uint32_t slot = 0;
    for (uint32_t i = 0; i < GFX8_MAX_LIGHTS && slot < _GFX8_GL_LIGHTS; ++i) {
      if (!_lightOn[i]) continue;
      const gfx8Light& l = _lights[i];
      const float lp[3] = {l.position.x, l.position.y, l.position.z},
                  ld[3] = {l.direction.x, l.direction.y, l.direction.z};
      for (int c = 0; c < 3; ++c) {
        // A position takes the view's translation row, a direction does not: moving the eye must
        // not turn a light.
        pos[3 * slot + c] = lp[0] * v.m[0][c] + lp[1] * v.m[1][c] + lp[2] * v.m[2][c] + v.m[3][c];
        dir[3 * slot + c] = ld[0] * v.m[0][c] + ld[1] * v.m[1][c] + ld[2] * v.m[2][c];
      }
      att[3 * slot] = l.attenuation0;
      att[3 * slot + 1] = l.attenuation1;
      att[3 * slot + 2] = l.attenuation2;
      // The cone angles are full angles in radians and the shader gets the cosines of their
      // halves: 60 degrees (1.047) becomes cos 30 degrees = 0.866.
      spot[3 * slot] = std::cos(l.theta * 0.5f);
      spot[3 * slot + 1] = std::cos(l.phi * 0.5f);
      spot[3 * slot + 2] = l.falloff;
      std::memcpy(&dif[4 * slot], &l.diffuse, 16);
      std::memcpy(&spe[4 * slot], &l.specular, 16);
      std::memcpy(&amb[4 * slot], &l.ambient, 16);
      range[slot] = l.range;
      ++slot;
    }
    GLC(glUniform3fv(p->uLightPos, _GFX8_GL_LIGHTS, pos));
    GLC(glUniform3fv(p->uLightDir, _GFX8_GL_LIGHTS, dir));
    GLC(glUniform3fv(p->uLightAtt, _GFX8_GL_LIGHTS, att));
    GLC(glUniform3fv(p->uLightSpot, _GFX8_GL_LIGHTS, spot));
    GLC(glUniform4fv(p->uLightDiffuse, _GFX8_GL_LIGHTS, dif));
    GLC(glUniform4fv(p->uLightSpecular, _GFX8_GL_LIGHTS, spe));
    GLC(glUniform4fv(p->uLightAmbient, _GFX8_GL_LIGHTS, amb));
    GLC(glUniform1fv(p->uLightRange, _GFX8_GL_LIGHTS, range));
  }
  // Unpacks 0xAARRGGBB into r, g, b, a from 0 to 1: 0x80FF0000 becomes 1, 0, 0, 0.502.
  auto argb = [](uint32_t c, float* out) {
    out[0] = float((c >> 16) & 255) / 255.0f;
    out[1] = float((c >> 8) & 255) / 255.0f;
    out[2] = float(c & 255) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
  };
  // The small uniforms in one block, so that one comparison decides on them all: ambient at 0,
  // texture factor at 4, fog colour at 8, alpha reference at 11, viewport at 12, fog start, end
  // and density at 16, the fog's choice of w at 19.
  float misc[20];
  argb(_rs[GFX8_RS_AMBIENT], misc);
  argb(_rs[GFX8_RS_TEXTUREFACTOR], misc + 4);
  argb(_rs[GFX8_RS_FOGCOLOR], misc + 8);
  // Takes the place of the fog colour's alpha, which the line before wrote here and no uniform
  // reads, so the order of the two matters. The value keeps its scale of 0 to 255.
  misc[11] = float(_rs[GFX8_RS_ALPHAREF] & 255);
  misc[12] = float(_viewport.x);
  misc[13] = float(_viewport.y);
  misc[14] = float(_viewport.width);
  misc[15] = float(_viewport.height);
  // Render states are 32-bit words, and the fog values are floats stored bit for bit in them, so
  // they are reinterpreted and not converted.
  misc[16] = gfx8BitsFloat(_rs[GFX8_RS_FOGSTART]);
  misc[17] = gfx8BitsFloat(_rs[GFX8_RS_FOGEND]);
  misc[18] = gfx8BitsFloat(_rs[GFX8_RS_FOGDENSITY]);
  // Table fog reads the eye distance (w) when the projection gives one, else the depth value.
  const gfx8Matrix& pr = _transform[GFX8_TS_PROJECTION];
  // A projection that puts no constant but some multiple of z into w is a perspective one. Screen
  // vertices bring their own rhw and count as having a w too.
  misc[19] = rhw || (pr.m[3][3] == 0.0f && pr.m[2][3] != 0.0f) ? 1.0f : 0.0f;
  if (!p->miscValid || std::memcmp(misc, p->misc, sizeof misc) != 0) {
    p->miscValid = true;
    std::memcpy(p->misc, misc, sizeof misc);
    if (p->uAmbient >= 0) GLC(glUniform4fv(p->uAmbient, 1, misc));
    if (p->uTFactor >= 0) GLC(glUniform4fv(p->uTFactor, 1, misc + 4));
    if (p->uFogColor >= 0) GLC(glUniform3fv(p->uFogColor, 1, misc + 8));
    if (p->uAlphaRef >= 0) GLC(glUniform1f(p->uAlphaRef, misc[11]));
    if (p->uViewport >= 0) GLC(glUniform4fv(p->uViewport, 1, misc + 12));
    if (p->uFogParams >= 0) GLC(glUniform3fv(p->uFogParams, 1, misc + 16));
    if (p->uFogUseW >= 0) GLC(glUniform1f(p->uFogUseW, misc[19]));
  }
}

// Binds for reading and drawing at once, and skips the call when nothing would change. Code that
// binds a framebuffer directly has to set _boundFbo to it, or to ~0u when the two bindings may
// differ.
void _gfx8GlDevice::_bindFbo(GLuint fbo) {
  if (_boundFbo == fbo) return;
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, fbo));
  _boundFbo = fbo;
}

// Every texture target shares _rtFbo; _doSetTarget attaches the right texture to it before
// anything is drawn.
GLuint _gfx8GlDevice::_targetFbo() { return _target == _backBuffer ? _backFbo : _rtFbo; }

// Brings GL to the render states by comparing them with _gl, the record of what GL was last told,
// and calls GL just for the differences. Code that changes one of these states by itself has to
// update the record or spoil it, as _doPresent does.
void _gfx8GlDevice::_applyFixed() {
  // Blending that keeps the source as it is reads the target for nothing.
  bool blend = _rs[GFX8_RS_ALPHABLENDENABLE] != 0 &&
               !(_rs[GFX8_RS_SRCBLEND] == GFX8_BLEND_ONE && _rs[GFX8_RS_DESTBLEND] == GFX8_BLEND_ZERO);
  if (int(blend) != _gl.blend) {
    _gl.blend = blend;
    GLC(blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND));
  }
  if (blend) {
    GLenum s = _glBlend(_rs[GFX8_RS_SRCBLEND]), d = _glBlend(_rs[GFX8_RS_DESTBLEND]);
    // Factors are compared only while blending is on. Changes made while it is off are picked up
    // when it comes back, since the record still tells what GL has.
    if (s != _gl.src || d != _gl.dst) {
      _gl.src = s;
      _gl.dst = d;
      GLC(glBlendFunc(s, d));
    }
  }
  // Without a depth surface the test stays off whatever the state asks for; GL then writes no
  // depth either.
  bool depth = _rs[GFX8_RS_ZENABLE] != GFX8_ZB_FALSE && _targetDepth;
  if (int(depth) != _gl.depthTest) {
    _gl.depthTest = depth;
    GLC(depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST));
  }
  GLenum func = _glCompare(_rs[GFX8_RS_ZFUNC]);
  if (depth && func != _gl.depthFunc) {
    _gl.depthFunc = func;
    GLC(glDepthFunc(func));
  }
  int mask = _rs[GFX8_RS_ZWRITEENABLE] ? 1 : 0;
  if (mask != _gl.depthMask) {
    _gl.depthMask = mask;
    GLC(glDepthMask(mask ? GL_TRUE : GL_FALSE));
  }
  // Frame rows run top-down here exactly as on the screen, so GL's
  // counter-clockwise (in these coordinates) is the screen's clockwise.
  uint32_t cull = _rs[GFX8_RS_CULLMODE];
  int on = cull == GFX8_CULL_CW || cull == GFX8_CULL_CCW;
  if (on != _gl.cull) {
    _gl.cull = on;
    GLC(on ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE));
  }
  if (on) {
    // GL's front faces are the counter-clockwise ones by default, which are clockwise on the
    // screen here. Culling counter-clockwise triangles therefore drops GL's back faces.
    GLenum face = cull == GFX8_CULL_CCW ? GL_BACK : GL_FRONT;
    if (face != _gl.cullFace) {
      _gl.cullFace = face;
      GLC(glCullFace(face));
    }
  }
  GLenum pm = _rs[GFX8_RS_FILLMODE] == GFX8_FILL_WIREFRAME ? GL_LINE
              : _rs[GFX8_RS_FILLMODE] == GFX8_FILL_POINT   ? GL_POINT
                                                           : GL_FILL;
  if (pm != _gl.polygonMode) {
    _gl.polygonMode = pm;
    GLC(glPolygonMode(GL_FRONT_AND_BACK, pm));
  }
  // A larger bias pulls the surface towards the viewer.
  float bias = float(std::min(_rs[GFX8_RS_ZBIAS], 16u));
  if (bias != _gl.offset) {
    _gl.offset = bias;
    if (bias > 0.0f) {
      GLC(glEnable(GL_POLYGON_OFFSET_FILL));
      GLC(glEnable(GL_POLYGON_OFFSET_LINE));
      // Negative values move depth towards the viewer: a bias of 8 gives a slope factor of -2 and
      // -16 units. The state is capped at 16, so -4 and -32 are the most.
      GLC(glPolygonOffset(-bias * 0.25f, -bias * 2.0f));
    } else {
      GLC(glDisable(GL_POLYGON_OFFSET_FILL));
      GLC(glDisable(GL_POLYGON_OFFSET_LINE));
    }
  }
  const gfx8Viewport& v = _viewport;
  if (std::memcmp(&v, &_gl.viewport, sizeof v) != 0) {
    _gl.viewport = v;
    // No turning over of y: row 0 of the target is the top row, so the viewport's top-down numbers
    // go to GL as they are. The depth range belongs to the same state and is sent along with it.
    GLC(glViewport(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height)));
    GLC(glDepthRange(v.minZ, v.maxZ));
  }
}

gfx8Result _gfx8GlDevice::_doDraw(uint32_t type, uint32_t first, uint32_t count, bool indexed) {
  // Drawn at once, a draw samples as asked.
  _magnified = 0;
  // A draw that _holdDraw takes is done for now. Indexed draws are never offered to it: it copies
  // a plain run of vertices and knows no indices.
  if (!indexed && _holdDraw(type, first, count)) return GFX8_OK;
  // What the held draws cover is unknown to this one: they go first.
  _flushHeld();
  return _drawNow(type, first, count, indexed);
}

// Makes GL ready for a draw in the device's present states; immediate draws, batches and the
// check's single draws all pass through it. False means that the program could not be built, and
// the caller then leaves the draw out. Vertex layout is left to the caller.
bool _gfx8GlDevice::_prepare() {
  _current();
  _bindFbo(_targetFbo());
  _gfx8ProgramKey key;
  _makeKey(&key);
  // Runs of draws mostly keep their program: the last one answers without a search.
  _gfx8GlProgram* p = _lastProgram && key.words() == _lastKey.words() ? _lastProgram : _program(key);
  if (!p) return false;
  _lastKey = key;
  _lastProgram = p;
  // A program that _program() just built is already in use and recorded, so this switches only for
  // programs found ready.
  if (_gl.program != p->id) {
    _gl.program = p->id;
    GLC(glUseProgram(p->id));
  }
  // Has to follow glUseProgram, since uniform uploads go to the program in use.
  _uploadUniforms(p);
  _applyFixed();
  _bindTextures(key);
  return true;
}

gfx8Result _gfx8GlDevice::_drawNow(uint32_t type, uint32_t first, uint32_t count, bool indexed) {
  if (!_prepare()) return GFX8_ERR_INVALIDCALL;
  _countGlDraw();
  if (indexed) {
    _layout(0);
    // Uploads when the buffer has no GL object yet, when its range of changed bytes is not empty,
    // or when another index buffer was the last one in use.
    if (_indices->_native == 0 || _indices->_dirtyLow < _indices->_dirtyHigh || _gl.ib != _indices->_native) {
      _uploadBuffer(_indices, GL_ELEMENT_ARRAY_BUFFER);
      _gl.ib = _indices->_native;
    }
    // Indices are 16 bits wide, so the start in bytes is twice the first index: 300 lies at byte
    // 600. GL adds _baseVertex to each index after reading it.
    GLC(glDrawElementsBaseVertex(_gfx8GlPrimitive(type), GLsizei(count), GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(uintptr_t(first) * 2), GLint(_baseVertex)));
  } else {
    _layout(0);
    GLC(glDrawArrays(_gfx8GlPrimitive(type), GLint(first), GLsizei(count)));
  }
  return GFX8_OK;
}

gfx8Result _gfx8GlDevice::_doClear(const gfx8Rect& r, uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
  // Held draws the rectangle does not reach stay held.
  if (_heldOverlaps(_gfx8PixelRect{r.left, r.top, r.right, r.bottom})) _flushHeld();
  _current();
  _bindFbo(_targetFbo());
  // glClear ignores the viewport but heeds the scissor, which is what limits the clear to the
  // rectangle. The test is switched off again below because draws and copies expect to reach the
  // whole target.
  GLC(glEnable(GL_SCISSOR_TEST));
  GLC(glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top));
  GLbitfield bits = 0;
  if (flags & GFX8_CLEAR_TARGET) {
    GLC(glClearColor(float((colour >> 16) & 255) / 255.0f, float((colour >> 8) & 255) / 255.0f,
                     float(colour & 255) / 255.0f, float(colour >> 24) / 255.0f));
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & GFX8_CLEAR_ZBUFFER) {
    // glClear heeds the depth mask too, so a clear after draws without depth writes would leave
    // the depth as it was. The record is changed along with it, and _applyFixed puts the mask back
    // for the next draw that wants it.
    if (_gl.depthMask != 1) {
      _gl.depthMask = 1;
      GLC(glDepthMask(GL_TRUE));
    }
    // The depth is clamped to 0 to 1, while the stencil value goes through as given.
    GLC(glClearDepth(std::clamp(z, 0.0f, 1.0f)));
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & GFX8_CLEAR_STENCIL) {
    GLC(glClearStencil(GLint(stencil)));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  GLC(glClear(bits));
  GLC(glDisable(GL_SCISSOR_TEST));
  return GFX8_OK;
}

gfx8Result _gfx8GlDevice::_doPresent() {
  // Sent before the frame count goes up, so that a mismatch the check logs carries the number of
  // the frame its draws belong to.
  _flushHeld();
  ++_frames;
  _current();
  GLsizei w = GLsizei(_params.backBufferWidth), h = GLsizei(_params.backBufferHeight);
  GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, _backFbo));
  GLC(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _frontFbo));
  // The front copy keeps what was presented while the next frame is drawn over the back buffer;
  // _doReadFrame reads it for the front.
  GLC(glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST));
  // Through the gamma ramp into the shown image (bottom row first, as windows want).
  if (_rampDirty) {
    _rampDirty = false;
    // Identity looks at the high byte alone, as the shader does with its shift by 8: 0x80FF at
    // entry 128 still gives level 128 back.
    _rampIdentity = true;
    for (int i = 0; i < 256; ++i)
      if (_gamma.red[i] >> 8 != i || _gamma.green[i] >> 8 != i || _gamma.blue[i] >> 8 != i) _rampIdentity = false;
    uint16_t ramp[256 * 4];
    for (int i = 0; i < 256; ++i) {
      ramp[4 * i] = _gamma.red[i];
      ramp[4 * i + 1] = _gamma.green[i];
      ramp[4 * i + 2] = _gamma.blue[i];
      ramp[4 * i + 3] = 0xFFFF;
    }
    GLC(glActiveTexture(GL_TEXTURE1));
    GLC(glBindTexture(GL_TEXTURE_2D, _rampTex));
    GLC(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16UI, 256, 1, 0, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, ramp));
    // Integer textures cannot be filtered: with a linear filter the ramp would be incomplete and
    // its fetches undefined.
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    // Unit 1 holds the ramp now, whichever way the frame is shown.
    _gl.boundTex[1] = 0;
    // The active unit was switched behind the record's back; -1 matches no unit, so the next
    // texture binding selects its own.
    _gl.activeUnit = -1;
  }
  // A ramp that gives every level back leaves only the rows to turn: a copy,
  // no drawing (the shown image is opaque, as the ramp's pass writes it).
  if (_rampIdentity && _params.backBufferFormat != GFX8_FMT_A8R8G8B8) {
    GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, _frontFbo));
    GLC(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _showFbo));
    // The target rows run from h down to 0, which turns the picture over: the top row, row 0 of
    // the frame, lands in row h - 1. _boundFbo is out of date after these bindings until _toWindow
    // resets it.
    GLC(glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST));
    return _show();
  }
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, _showFbo));
  _boundFbo = _showFbo;
  GLC(glViewport(0, 0, w, h));
  // A viewport no draw has, so the next _applyFixed sends both the real viewport and its depth
  // range again.
  _gl.viewport = gfx8Viewport{~0u, ~0u, 0, 0, -1, -1};
  GLC(glDisable(GL_BLEND));
  GLC(glDisable(GL_DEPTH_TEST));
  GLC(glDisable(GL_CULL_FACE));
  GLC(glPolygonMode(GL_FRONT_AND_BACK, GL_FILL));
  // -1 equals neither on nor off, and 0 below is no polygon mode, so _applyFixed sets each of
  // these states anew for the next draw.
  _gl.blend = _gl.depthTest = _gl.cull = -1;
  _gl.polygonMode = 0;
  GLC(glUseProgram(_gammaProgram));
  _gl.program = _gammaProgram;
  GLC(glActiveTexture(GL_TEXTURE0));
  GLC(glBindTexture(GL_TEXTURE_2D, _frontColour));
  // Without its sampler object the unit uses the texture's own nearest filter. The stage's sampler
  // could ask for mipmaps or linear filtering, which neither of these textures supports or wants.
  GLC(glBindSampler(0, 0));
  GLC(glActiveTexture(GL_TEXTURE1));
  GLC(glBindTexture(GL_TEXTURE_2D, _rampTex));
  GLC(glBindSampler(1, 0));
  GLC(glBindVertexArray(_emptyVao));
  GLC(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
  // From here on the device's own vertex array and samplers are put back; draws do not bind _vao
  // or the samplers in _prepare's visible steps, so they count on finding them in place.
  GLC(glBindVertexArray(_vao));
  GLC(glBindSampler(0, _samplers[0]));
  GLC(glBindSampler(1, _samplers[1]));
  for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s) _gl.boundTex[s] = 0;
  _gl.activeUnit = -1;
  return _show();
}

// Both ways of presenting end here. The drawable's size is asked for each time because the window
// may have been resized, and because it counts pixels, which on dense displays differ from the
// window's units.
gfx8Result _gfx8GlDevice::_show() {
  int ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(_window, &ww, &wh);
  _toWindow(0, ww, wh);
  SDL_GL_SwapWindow(_window);
  // An error left by anything since the last query is reported as a lost device, not just one from
  // the swap.
  return glGetError() == GL_NO_ERROR ? GFX8_OK : GFX8_ERR_DEVICELOST;
}

// Scales the shown image into the given framebuffer, where 0 is the window itself.
// ReadDisplayedFrame passes its own, so both get the same picture from the same steps.
void _gfx8GlDevice::_toWindow(GLuint fbo, int width, int height) {
  GLC(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo));
  const gfx8Rect r = gfx8PresentRect(uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0)),
                                     _params.backBufferWidth, _params.backBufferHeight);
  // Bars only where the frame leaves some of the window uncovered.
  if (r.left > 0 || r.top > 0 || r.right < width || r.bottom < height) {
    // The clear covers the whole target and the frame is copied over it, so the bars need no
    // rectangles of their own.
    GLC(glClearColor(0, 0, 0, 1));
    GLC(glClear(GL_COLOR_BUFFER_BIT));
  }
  // A minimised or empty window gives no area to copy into, and the copy is left out.
  if (r.right > r.left && r.bottom > r.top) {
    // The shown image keeps GL's bottom-up rows, so the rectangle's rows turn over.
    GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, _showFbo));
    // The rectangle counts rows from the top and the window from the bottom: rows 0 to 900 of a
    // window 1080 high become 180 to 1080.
    GLC(glBlitFramebuffer(0, 0, GLint(_params.backBufferWidth), GLint(_params.backBufferHeight), r.left,
                          height - r.bottom, r.right, height - r.top, GL_COLOR_BUFFER_BIT, GL_LINEAR));
  }
  _boundFbo = ~0u;
}

gfx8Result _gfx8GlDevice::_doReadFrame(bool front, const gfx8Rect& r, uint32_t* out) {
  // The front copy changes only when a frame is presented, so held draws cannot alter it and may
  // stay held.
  if (!front) _flushHeld();
  _current();
  GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, front ? _frontFbo : _backFbo));
  // Row 0 is the top row in both targets, so the rows arrive in the caller's order. BGRA in this
  // packed type gives words of 0xAARRGGBB. The caller's buffer must have room for the whole
  // rectangle.
  GLC(glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out));
  _boundFbo = ~0u;
  size_t n = size_t(r.right - r.left) * size_t(r.bottom - r.top);
  for (size_t i = 0; i < n; ++i) out[i] |= 0xFF000000u;  // a shown frame is opaque
  return GFX8_OK;
}

// The window's image is made again off screen as Present made it: what a
// window shows after a swap cannot be read back everywhere.
gfx8Result _gfx8GlDevice::ReadDisplayedFrame(std::vector<uint32_t>* pixels, uint32_t* w, uint32_t* h) {
  if (!pixels || !w || !h) return GFX8_ERR_INVALIDCALL;
  // Held draws are not sent: they belong to the frame being drawn, and this reads the one last
  // presented.
  _current();
  int ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(_window, &ww, &wh);
  if (ww <= 0 || wh <= 0) return GFX8_ERR_NOTAVAILABLE;
  GLuint fbo = 0, colour = 0;
  GLC(glGenTextures(1, &colour));
  GLC(glBindTexture(GL_TEXTURE_2D, colour));
  GLC(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ww, wh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
  GLC(glGenFramebuffers(1, &fbo));
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, fbo));
  GLC(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0));
  _toWindow(fbo, ww, wh);
  *w = uint32_t(ww);
  *h = uint32_t(wh);
  pixels->resize(size_t(*w) * *h);
  // _toWindow leaves the shown image bound for reading, at the frame's size and not the window's,
  // so the new framebuffer has to be bound again before its pixels are read.
  GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo));
  GLC(glReadPixels(0, 0, ww, wh, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels->data()));
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &colour);
  // Making and deleting the texture changed a binding on whichever unit was active, so the record
  // of all units is dropped instead of working out which one it was.
  for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s) _gl.boundTex[s] = 0;
  _gl.activeUnit = -1;
  _boundFbo = ~0u;
  // The window's rows run bottom-up in GL: turn them for the caller.
  for (uint32_t y = 0; y < *h / 2; ++y)
    std::swap_ranges(pixels->begin() + size_t(y) * *w, pixels->begin() + size_t(y + 1) * *w,
                     pixels->begin() + size_t(*h - 1 - y) * *w);
  return GFX8_OK;
}

// Points GL at the target and depth surface the device now has. Sending held draws binds
// _targetFbo() as it stands at that moment, so they have to be gone before _target changes or they
// would land in the new target.
gfx8Result _gfx8GlDevice::_doSetTarget() {
  _current();
  // Depth: the device's own buffer, a surface made by CreateDepthStencilSurface,
  // or none (a larger buffer left attached would also clip the colour target to its size).
  GLuint depth = _targetDepth ? _backDepth : 0;
  if (_targetDepth && _targetDepth != _depthSurface) {
    // A depth surface gets its renderbuffer when it is first used as a target; later calls find
    // _native set and reuse it.
    if (_targetDepth->_native == 0) {
      GLC(glGenRenderbuffers(1, &_targetDepth->_native));
      GLC(glBindRenderbuffer(GL_RENDERBUFFER, _targetDepth->_native));
      GLC(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(_targetDepth->_width),
                                GLsizei(_targetDepth->_height)));
    }
    depth = _targetDepth->_native;
  }
  GLuint fbo = _backFbo;
  if (_target != _backBuffer) {
    _gfx8BaseTexture* t = _target->_texture;
    // A texture never uploaded has no GL object to attach, so it gets one first. The bindings are
    // then forgotten, since the upload may have changed them.
    if (t->_native == 0) _uploadTexture(t);
    for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s) _gl.boundTex[s] = 0;
    _gl.activeUnit = -1;
    // One framebuffer serves all texture targets, and the chosen texture level is attached to it
    // anew on each call.
    if (!_rtFbo) GLC(glGenFramebuffers(1, &_rtFbo));
    fbo = _rtFbo;
  }
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, fbo));
  _boundFbo = fbo;
  if (fbo == _rtFbo)
    GLC(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _target->_texture->_native,
                               GLint(_target->_level)));
  // Done for the back buffer as well, whose depth may have been replaced by another surface or
  // taken away; a name of 0 detaches what was there.
  GLC(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth));
  // A pair that GL cannot draw to is reported as an invalid call, with the framebuffer left bound.
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? GFX8_OK : GFX8_ERR_INVALIDCALL;
}
