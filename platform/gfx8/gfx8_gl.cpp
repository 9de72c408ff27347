// OpenGL 3.3 core implementation of gfx8 (libepoxy for the entry points, SDL2
// for windows, displays and the context; headless through SDL's offscreen
// driver on Mesa). The frame is drawn into an off-screen target whose row 0
// is the top row; presenting copies it into the "front" target (the screen
// grab reads that) and shows it in the window through the gamma ramp.

#include "platform/gfx8/gfx8_gl_local.h"
#include "platform/gfx8/gfx8_local.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

// ---- Types -----------------------------------------------------------------

namespace {

// Counts every GL call for the benchmark's calls-per-frame figure.
#define GLC(call) (++_nativeCalls, call)

// Draws gfx8's fixed-function state with OpenGL. A throwaway context tells gfx8CreateSystem what
// the driver can do, and the system passes those limits to each _GlDevice, whose open() must
// succeed before use. A draw turns the core's states into a program key, finds or builds that
// program, uploads changed uniforms, then sets fixed state, textures and buffers. A present copies
// the back target to the front one, applies the gamma ramp and scales the result to the window.
// The _gl cache mirrors the context, so code that changes GL directly must correct or reset it.
struct _Probe {
  bool ok = false;
  bool s3tc = false;
  int maxTexture = 0;
  float maxAniso = 1.0f;
  char renderer[256] = {};
  char version[256] = {};
};

// One linked program with its uniform locations and a memory of what it was last sent. GL keeps
// uniform values per program, so the memory is per program too; one that sat unused for several
// draws catches up when it is next drawn with.
struct _Program {
  GLuint id = 0;
  GLint uWorldView, uProj, uNormalMat, uViewport, uTexMat, uMatDiffuse, uMatAmbient, uMatSpecular,
      uMatEmissive, uMatPower, uAmbient, uFogParams, uFogColor, uFogUseW, uAlphaRef, uTFactor;
  GLint uLightPos, uLightDir, uLightAtt, uLightSpot, uLightDiffuse, uLightSpecular, uLightAmbient,
      uLightRange;
  // The core's version numbers from which this program's uniforms were last built; a difference
  // from the current number triggers an upload.
  uint32_t seenTransform = 0, seenLights = 0, seenMaterial = 0;
  float misc[20] = {};  // last uploaded small values (ambient, fog, tfactor, alpha ref, viewport)
  bool miscValid = false;
  gfx8Matrix proj{}, texMat[4]{};  // last uploaded; most draws change only the world matrix
  // False until the first upload, while the zeroed copies above say nothing about what GL holds.
  bool matValid = false;
};

// What we last told GL, to skip repeated calls.
struct _GlCache {
  // In this struct ~0 and -1 mean that GL's state is unknown, which makes the next comparison fail
  // and the call go out.
  GLuint program = ~0u;
  int blend = -1;
  GLenum src = 0, dst = 0;
  int depthTest = -1, depthMask = -1;
  GLenum depthFunc = 0;
  int cull = -1;
  GLenum cullFace = 0;
  GLenum polygonMode = 0;
  float offset = -1.0f;
  gfx8Viewport viewport{~0u, ~0u, 0, 0, -1, -1};
  GLuint boundTex[_GFX8_GL_STAGES] = {};
  GLenum boundTarget[_GFX8_GL_STAGES] = {};
  int activeUnit = -1;
  GLuint vb = ~0u, ib = ~0u;
  // These describe the attribute pointers stored in the device's vertex array and hold only
  // together with vb.
  uint32_t layoutFvf = ~0u, layoutStride = ~0u;
  uint64_t layoutBase = ~0ull;
};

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
  static const GLenum m[8] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  // The mask keeps the index within the table's eight entries.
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
    // An unknown factor falls back to ONE, so no invalid enum reaches GL.
    default: return GL_ONE;
  }
}

GLenum _glPrimitive(uint32_t t) {
  switch (t) {
    case GFX8_PT_POINTLIST: return GL_POINTS;
    case GFX8_PT_LINELIST: return GL_LINES;
    case GFX8_PT_LINESTRIP: return GL_LINE_STRIP;
    case GFX8_PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case GFX8_PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

GLenum _glAddress(uint32_t a) {
  // Modes other than clamp and mirror repeat, unknown ones included.
  return a == GFX8_TADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : a == GFX8_TADDRESS_MIRROR ? GL_MIRRORED_REPEAT : GL_REPEAT;
}

// Upload layout of a texture format: internal format, pixel format and type, swizzle of alpha/colour.
struct _TexLayout {
  GLenum internal, format, type;
  // What _uploadTexture does besides a plain upload: compressed takes the block path, alphaOne and
  // alphaOnly set swizzles, convert decodes the pixels on the CPU first.
  bool compressed, alphaOne, alphaOnly, convert;
};

_TexLayout _texLayout(uint32_t f) {
  switch (f) {
    // BGRA with the reversed 8888 type reads each pixel as one 0xAARRGGBB word in the host's byte
    // order, so no channel has to be moved.
    case GFX8_FMT_A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, false, false, false};
    // Same storage, but the fourth byte carries no alpha; the swizzle makes shaders read 1
    // whatever that byte holds.
    case GFX8_FMT_X8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, true, false, false};
    case GFX8_FMT_R8G8B8: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false, true, false, false};
    case GFX8_FMT_R5G6B5: return {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, true, false, false};
    case GFX8_FMT_A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false, false, false};
    case GFX8_FMT_X1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, true, false, false};
    case GFX8_FMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, false, false, false};
    case GFX8_FMT_X4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, true, false, false};
    case GFX8_FMT_R3G3B2: return {GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, false, true, false, false};
    // Alpha is stored in the red channel; the swizzle moves it back to alpha and makes the colour
    // black.
    case GFX8_FMT_A8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false, true, false};
    // Decoded to 32-bit words before the upload, so it shares the layout of A8R8G8B8.
    case GFX8_FMT_A8R3G3B2: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, false, false, true};
    // Compressed uploads take only the internal format, so pixel format and type stay 0.
    case GFX8_FMT_DXT1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, false, false, false};
    // DXT2 has the block layout of DXT3, and DXT4 that of DXT5; the pairs differ only in whether
    // colour is premultiplied by alpha.
    case GFX8_FMT_DXT2:
    case GFX8_FMT_DXT3: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, false, false, false};
    case GFX8_FMT_DXT4:
    case GFX8_FMT_DXT5: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, false, false, false};
    default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, false, false, false};
  }
}

// Hands one warning line to the host's log, if it gave one.
void _warn(const gfx8Imports& imports, const char* format, ...) __attribute__((format(printf, 2, 3)));
void _warn(const gfx8Imports& imports, const char* format, ...) {
  if (!imports.log) return;
  char line[2304];
  va_list ap;
  va_start(ap, format);
  // An overlong line is cut and still terminated. The buffer exceeds the 2048-byte shader logs so
  // that their prefix fits too.
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  imports.log(imports.logContext, line);
}

bool _makeContext(SDL_Window* window, SDL_GLContext* out) {
  // The attributes apply to contexts created afterwards, so they have to come before
  // SDL_GL_CreateContext.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  *out = SDL_GL_CreateContext(window);
  return *out != nullptr;
}

// ---- The device ------------------------------------------------------------

class _GlDevice : public _gfx8DeviceCore {
 public:
  // Makes no GL call. The work that can fail is in open(), and a device whose open() failed must
  // still be released.
  _GlDevice(const gfx8PresentParams& p, const gfx8Caps& caps, const gfx8Imports& imports)
      : _gfx8DeviceCore(p, caps), _imports(imports) {}
  // The teardown has to start in this class: once the base destructor runs, virtual calls no
  // longer reach this class's _doReleaseNative.
  ~_GlDevice() override { _shutdown(); }
  uint32_t Release() override {
    // The destructor calls _shutdown again; by then _context and _window are null, so its GL and
    // window parts are skipped.
    _shutdown();
    delete this;
    return 0;
  }

  gfx8Result open(const _Probe& probe);
  gfx8Result ReadDisplayedFrame(std::vector<uint32_t>* pixels, uint32_t* w, uint32_t* h) override;

 protected:
  gfx8Result _doClear(const gfx8Rect& r, uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
  gfx8Result _doDraw(uint32_t type, uint32_t first, uint32_t count, bool indexed) override;
  gfx8Result _doPresent() override;
  gfx8Result _doReadFrame(bool front, const gfx8Rect& r, uint32_t* out) override;
  gfx8Result _doSetTarget() override;
  void _doReleaseNative(gfx8Resource* r) override;
  // Only marks the ramp; the next _doPresent uploads it with the context current.
  void _doGammaChanged() override { _rampDirty = true; }

 private:
  void _shutdown();
  void _current() {
    // Another device or the host may have made its own context current, and GL calls would then go
    // to the wrong one. The comparison saves the switch when nothing changed.
    if (SDL_GL_GetCurrentContext() != _context) SDL_GL_MakeCurrent(_window, _context);
  }
  GLuint _compile(const char* vs, const char* fs);
  _Program* _program(const _gfx8ProgramKey& key);
  void _makeKey(_gfx8ProgramKey* key);
  void _uploadUniforms(_Program* p);
  void _applyFixed();
  bool _bindTextures(const _gfx8ProgramKey& key);
  void _uploadTexture(gfx8BaseTexture* t);
  void _uploadBuffer(gfx8Buffer* b, GLenum target);
  void _layout(uint64_t base);
  void _bindFbo(GLuint fbo);
  GLuint _targetFbo();

  gfx8Imports _imports;
  SDL_Window* _window = nullptr;
  // Set only for a window made by open(); a host's window is left alone at shutdown.
  bool _ownWindow = false;
  SDL_GLContext _context = nullptr;
  // _vao holds the attribute pointers and the index buffer binding of draws. _emptyVao serves the
  // present quad, so that _vao's contents stay as they are.
  GLuint _vao = 0, _emptyVao = 0;
  GLuint _backFbo = 0, _backColour = 0, _backDepth = 0;
  // The front target holds the last presented image before gamma, top row first; the show target
  // holds it after gamma, bottom row first.
  GLuint _frontFbo = 0, _frontColour = 0;
  GLuint _showFbo = 0, _showColour = 0;
  // Made on first use by _doSetTarget; its attachments follow the current render target.
  GLuint _rtFbo = 0;
  GLuint _gammaProgram = 0, _rampTex = 0;
  bool _rampDirty = true;
  GLuint _samplers[_GFX8_GL_STAGES] = {};
  // The stage states each sampler object was last set from, meaningful only where _samplerValid is
  // true.
  uint32_t _samplerState[_GFX8_GL_STAGES][8] = {};
  bool _samplerValid[_GFX8_GL_STAGES] = {};
  bool _hasAniso = false;
  // ~0u means unknown, or that the read and draw bindings differ.
  GLuint _boundFbo = ~0u;
  std::map<_gfx8ProgramKey, std::unique_ptr<_Program>> _programs;
  _GlCache _gl;
  bool _open = false;
};

gfx8Result _GlDevice::open(const _Probe& probe) {
  _hasAniso = probe.maxAniso > 1.0f;
  if (_params.window) {
    _window = static_cast<SDL_Window*>(_params.window);
  } else {
    // Without a host window a hidden one is made, because SDL creates a context only for a window.
    _window = SDL_CreateWindow("gfx8", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(_params.backBufferWidth),
                               int(_params.backBufferHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    _ownWindow = true;
  }
  // On failure the caller releases the device, and _shutdown frees whatever had been made by then.
  if (!_window || !_makeContext(_window, &_context)) return GFX8_ERR_NOTAVAILABLE;
  SDL_GL_MakeCurrent(_window, _context);
  // Interval 1 waits for the vertical retrace at each swap; the other swap effects do not wait.
  SDL_GL_SetSwapInterval(_params.swapEffect == GFX8_SWAP_COPY_VSYNC || _params.swapEffect == GFX8_SWAP_FLIP ? 1 : 0);
  _open = true;
  GLsizei w = GLsizei(_params.backBufferWidth), h = GLsizei(_params.backBufferHeight);
  // X formats have no destination alpha: an RGB target reads 1 there, as blending expects.
  GLenum colourFormat = _params.backBufferFormat == GFX8_FMT_A8R8G8B8 ? GL_RGBA8 : GL_RGB8;
  // Makes one colour texture with its own framebuffer and, if asked, depth and stencil storage.
  // The null pixel pointer only reserves storage. The new framebuffer is left bound without going
  // through _bindFbo.
  auto makeTarget = [&](GLuint* fbo, GLuint* tex, GLenum internal, bool depth) {
    GLC(glGenTextures(1, tex));
    GLC(glBindTexture(GL_TEXTURE_2D, *tex));
    GLC(glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
    // GL's default minification filter expects mipmaps; these textures have one level and would
    // count as incomplete when the gamma pass samples them.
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
  // Only the back target gets depth, and only when the parameters ask for it. The chain stops at
  // the first target that is not complete.
  if (!makeTarget(&_backFbo, &_backColour, colourFormat, _params.enableAutoDepthStencil != 0) ||
      !makeTarget(&_frontFbo, &_frontColour, GL_RGBA8, false) || !makeTarget(&_showFbo, &_showColour, GL_RGBA8, false))
    return GFX8_ERR_OUTOFVIDEOMEMORY;
  // makeTarget bound framebuffers directly, so the cached name is dropped before _bindFbo compares
  // against it.
  _boundFbo = ~0u;
  // The first frames are black, as a new device shows.
  for (GLuint fbo : {_frontFbo, _showFbo, _backFbo}) {
    _bindFbo(fbo);
    GLC(glClearColor(0, 0, 0, 1));
    GLC(glClearDepth(1.0));
    GLC(glClear(GL_COLOR_BUFFER_BIT | (fbo == _backFbo ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0)));
  }
  GLC(glGenVertexArrays(1, &_vao));
  GLC(glGenVertexArrays(1, &_emptyVao));
  // A core profile has no default vertex array, so one must be bound before attributes are set or
  // anything is drawn. This one stays bound except during the present quad.
  GLC(glBindVertexArray(_vao));
  GLC(glGenSamplers(GLsizei(_GFX8_GL_STAGES), _samplers));
  // A bound sampler object overrides the texture's own filter and wrap settings, so one texture
  // can be used by two stages with different settings.
  for (uint32_t i = 0; i < _GFX8_GL_STAGES; ++i) GLC(glBindSampler(i, _samplers[i]));
  // Flat shading takes the first vertex of each triangle, as the renderer's device did.
  GLC(glProvokingVertex(GL_FIRST_VERTEX_CONVENTION));
  // Rows are sent and read without padding. With GL's default alignment of 4, a 3-byte format of
  // width 5 would be taken as 16-byte rows instead of 15.
  GLC(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
  GLC(glPixelStorei(GL_PACK_ALIGNMENT, 1));
  GLC(glGenTextures(1, &_rampTex));
  _gammaProgram = _compile(_quadVs, _gammaFs);
  if (!_gammaProgram) return GFX8_ERR_NOTAVAILABLE;
  // glUniform1i writes to the program in use, so it is bound first. Units 0 and 1 must match the
  // bindings made in _doPresent.
  GLC(glUseProgram(_gammaProgram));
  GLC(glUniform1i(glGetUniformLocation(_gammaProgram, "uFrame"), 0));
  GLC(glUniform1i(glGetUniformLocation(_gammaProgram, "uRamp"), 1));
  _gl.program = _gammaProgram;
  // GL keeps its error flag until it is read, so this one check covers the calls above.
  return glGetError() == GL_NO_ERROR ? GFX8_OK : GFX8_ERR_NOTAVAILABLE;
}

void _GlDevice::_shutdown() {
  _releaseAll();  // resources lose their GL objects while the context lives
  if (_context) {
    _current();
    for (auto& [key, p] : _programs) glDeleteProgram(p->id);
    _programs.clear();
    // After an open() that stopped halfway some names are still 0; GL ignores 0 in these delete
    // calls.
    GLuint tex[] = {_backColour, _frontColour, _showColour, _rampTex};
    glDeleteTextures(4, tex);
    GLuint fbos[] = {_backFbo, _frontFbo, _showFbo, _rtFbo};
    glDeleteFramebuffers(4, fbos);
    glDeleteRenderbuffers(1, &_backDepth);
    glDeleteSamplers(GLsizei(_GFX8_GL_STAGES), _samplers);
    glDeleteVertexArrays(1, &_vao);
    glDeleteVertexArrays(1, &_emptyVao);
    if (_gammaProgram) glDeleteProgram(_gammaProgram);
    // The context is unbound before it is deleted, and the pointer cleared so that a second call
    // skips this block.
    SDL_GL_MakeCurrent(_window, nullptr);
    SDL_GL_DeleteContext(_context);
    _context = nullptr;
  }
  if (_ownWindow && _window) SDL_DestroyWindow(_window);
  // Null keeps a second call from destroying the window again.
  _window = nullptr;
}

// Builds a program from two sources and returns its name, or 0 after logging the reason. Shaders
// and programs made on the way are deleted on failure.
GLuint _GlDevice::_compile(const char* vs, const char* fs) {
  auto stage = [&](GLenum kind, const char* src) -> GLuint {
    // GLC counts the call and yields its value through the comma operator, so it can stand in an
    // initialiser.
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
  // Both stages are compiled even if the first fails, so one attempt logs the errors of both.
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
  // These are only marked for deletion while attached; the program keeps them until it is deleted
  // itself.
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

// Looks a program up by key and builds it on first use. Null means it did not compile or link;
// nothing is stored then, so the next draw with that key tries again.
_Program* _GlDevice::_program(const _gfx8ProgramKey& key) {
  auto it = _programs.find(key);
  if (it != _programs.end()) return it->second.get();
  std::string vs = _gfx8VertexSource(key), fs = _gfx8FragmentSource(key);
  auto p = std::make_unique<_Program>();
  p->id = _compile(vs.c_str(), fs.c_str());
  if (!p->id) return nullptr;
  GLuint id = p->id;
  // Gives -1 for a uniform that the linked program does not use. GL ignores uploads to -1, so a
  // location needs no test before it is used.
  auto loc = [&](const char* name) { return glGetUniformLocation(id, name); };
  p->uWorldView = loc("uWorldView"); p->uProj = loc("uProj"); p->uNormalMat = loc("uNormalMat");
  p->uViewport = loc("uViewport"); p->uTexMat = loc("uTexMat"); p->uMatDiffuse = loc("uMatDiffuse");
  p->uMatAmbient = loc("uMatAmbient"); p->uMatSpecular = loc("uMatSpecular"); p->uMatEmissive = loc("uMatEmissive");
  p->uMatPower = loc("uMatPower"); p->uAmbient = loc("uAmbient"); p->uFogParams = loc("uFogParams");
  p->uFogColor = loc("uFogColor"); p->uFogUseW = loc("uFogUseW"); p->uAlphaRef = loc("uAlphaRef");
  p->uTFactor = loc("uTFactor");
  p->uLightPos = loc("uLightPos"); p->uLightDir = loc("uLightDir"); p->uLightAtt = loc("uLightAtt");
  p->uLightSpot = loc("uLightSpot"); p->uLightDiffuse = loc("uLightDiffuse");
  p->uLightSpecular = loc("uLightSpecular"); p->uLightAmbient = loc("uLightAmbient");
  p->uLightRange = loc("uLightRange");
  // The sampler uniforms below go to the program in use. The cache follows, so that _doDraw does
  // not bind it a second time.
  GLC(glUseProgram(id));
  _gl.program = id;
  for (uint32_t t = 0; t < _GFX8_GL_STAGES; ++t) {
    char name[16];
    std::snprintf(name, sizeof name, "uTex%u", t);
    GLint l = loc(name);
    // uTexN reads unit N, where _bindTextures puts the texture of stage N. The pairing is fixed,
    // so it is sent once per program.
    if (l >= 0) GLC(glUniform1i(l, GLint(t)));
  }
  // Taken before the move empties p. It stays valid as long as the map entry, because the program
  // itself lives on the heap.
  _Program* raw = p.get();
  _programs.emplace(key, std::move(p));
  return raw;
}

// Packs the states that shape the generated shader into the key. Values sent as uniforms stay out,
// so changing them needs no new program. The key must arrive freshly constructed, since light bits
// are or-ed in and skipped fields are left alone.
void _GlDevice::_makeKey(_gfx8ProgramKey* k) {
  bool rhw = (_fvf & GFX8_FVF_POSITION_MASK) == GFX8_FVF_XYZRHW;
  k->fvf = _fvf;
  // Vertices with XYZRHW positions are already transformed, so lighting is left out for them even
  // when the state is on.
  if (_rs[GFX8_RS_LIGHTING] && !rhw) {
    // Bit 0 is on, 1 specular, 2 local viewer, 3 normalise, 4-5 diffuse source, 6-7 ambient
    // source, 8 vertex colour.
    k->lighting = 1 | (_rs[GFX8_RS_SPECULARENABLE] ? 2 : 0) | (_rs[GFX8_RS_LOCALVIEWER] ? 4 : 0) |
                  (_rs[GFX8_RS_NORMALIZENORMALS] ? 8 : 0) | ((_rs[GFX8_RS_DIFFUSEMATERIALSOURCE] & 3) << 4) |
                  ((_rs[GFX8_RS_AMBIENTMATERIALSOURCE] & 3) << 6) | (_rs[GFX8_RS_COLORVERTEX] ? 256 : 0);
    // Enabled lights fill slots without gaps, two bits each. With light 0 a point and light 3 a
    // spot, slot 0 gets 1 and slot 1 gets 2, so lightKinds is 1 | 2 << 2 = 9. _uploadUniforms must
    // fill the slots in the same order; enabled lights beyond _GFX8_GL_LIGHTS are dropped.
    uint32_t slot = 0;
    for (uint32_t i = 0; i < GFX8_MAX_LIGHTS && slot < _GFX8_GL_LIGHTS; ++i) {
      if (!_lightOn[i]) continue;
      uint32_t kind = _lights[i].type == GFX8_LIGHT_POINT ? 1 : _lights[i].type == GFX8_LIGHT_SPOT ? 2 : 3;
      k->lightKinds |= kind << (2 * slot);
      ++slot;
    }
  }
  // Bit 0 is on, bits 1-2 the table mode, bits 3-4 the vertex mode, bit 5 range fog.
  if (_rs[GFX8_RS_FOGENABLE])
    k->fog = 1 | ((_rs[GFX8_RS_FOGTABLEMODE] & 3) << 1) | ((_rs[GFX8_RS_FOGVERTEXMODE] & 3) << 3) |
             (_rs[GFX8_RS_RANGEFOGENABLE] ? 32 : 0);
  // Bit 3 tells an enabled test with comparison code 0 from no test at all.
  if (_rs[GFX8_RS_ALPHATESTENABLE]) k->alphaTest = 8 | (_rs[GFX8_RS_ALPHAFUNC] & 7);
  k->misc = (_rs[GFX8_RS_SPECULARENABLE] ? 1 : 0) | (_rs[GFX8_RS_LOCALVIEWER] ? 2 : 0) |
            (_rs[GFX8_RS_SHADEMODE] == GFX8_SHADE_FLAT ? 4 : 0);
  for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s) {
    const uint32_t* t = _tss[s];
    // The first stage with a disabled or unknown colour operation ends the chain; the words of
    // later stages keep their initial values.
    if (t[GFX8_TSS_COLOROP] == GFX8_TOP_DISABLE || t[GFX8_TSS_COLOROP] >= GFX8_TOP_COUNT) break;
    uint32_t kind = _GFX8_TEX_NONE;
    if (_textures[s]) kind = _textures[s]->GetType() == GFX8_RTYPE_CUBETEXTURE ? _GFX8_TEX_CUBE : _GFX8_TEX_2D;
    uint32_t aop = t[GFX8_TSS_ALPHAOP] < GFX8_TOP_COUNT ? t[GFX8_TSS_ALPHAOP] : GFX8_TOP_DISABLE;
    // An operation that reads the texture of a stage without one passes the
    // current colour on, as the fixed-function device does (untextured draws
    // under the default MODULATE(TEXTURE, CURRENT) keep their vertex colour).
    auto word = [&](uint32_t op, uint32_t a1, uint32_t a2) {
      // SELECTARG2 ignores the first argument and SELECTARG1 the second, so a texture named in the
      // ignored one does not count as read.
      bool reads = (op != GFX8_TOP_SELECTARG2 && (a1 & GFX8_TA_SELECTMASK) == GFX8_TA_TEXTURE) ||
                   (op != GFX8_TOP_SELECTARG1 && (a2 & GFX8_TA_SELECTMASK) == GFX8_TA_TEXTURE);
      if (kind == _GFX8_TEX_NONE && op != GFX8_TOP_DISABLE && reads)
        return uint32_t(GFX8_TOP_SELECTARG1) | (uint32_t(GFX8_TA_CURRENT) << 8);
      // The operation starts at bit 0 and the arguments take bits 8-13 and 16-21. The colour word
      // also carries the texture kind in bits 24-25, which _bindTextures reads back.
      return op | ((a1 & 0x3F) << 8) | ((a2 & 0x3F) << 16);
    };
    k->colour[s] = word(t[GFX8_TSS_COLOROP], t[GFX8_TSS_COLORARG1], t[GFX8_TSS_COLORARG2]) | (kind << 24);
    k->alpha[s] = word(aop, t[GFX8_TSS_ALPHAARG1], t[GFX8_TSS_ALPHAARG2]);
    // The low three bits name the coordinate set and bits 16-17 a mode; the key moves them to bits
    // 0-2 and 4-5, with the transform count from bit 8 and the projection flag at bit 12. Set 1
    // with a count of two gives 1 | 2 << 8 = 513.
    uint32_t tci = t[GFX8_TSS_TEXCOORDINDEX], ttff = t[GFX8_TSS_TEXTURETRANSFORMFLAGS];
    // Counts beyond four name no transform: taken as none.
    uint32_t count = (ttff & 7) <= 4 ? ttff & 7 : 0;
    k->coords[s] = (tci & 7) | (((tci >> 16) & 3) << 4) | (count << 8) |
                   ((ttff & GFX8_TTFF_PROJECTED) ? 1u << 12 : 0u);
  }
}

// Sends only what differs from what this program last received. p must be the program in use,
// because glUniform writes there. Transforms, material and lights are checked by version number,
// the small values by content.
void _GlDevice::_uploadUniforms(_Program* p) {
  bool rhw = (_fvf & GFX8_FVF_POSITION_MASK) == GFX8_FVF_XYZRHW;
  if (p->seenTransform != _versionTransform) {
    p->seenTransform = _versionTransform;
    // The matrices are row-major and meant for row vectors. Sent without transposing, each row
    // becomes a GL column, so matrix times column vector in the shader gives the same result.
    gfx8Matrix wv = _gfx8Multiply(_transform[GFX8_TS_WORLD], _transform[GFX8_TS_VIEW]);
    if (p->uWorldView >= 0) GLC(glUniformMatrix4fv(p->uWorldView, 1, GL_FALSE, &wv.m[0][0]));
    // One version number stands for all matrices here, so projection and texture matrices are also
    // compared by content and resent only when they really changed.
    bool fresh = !p->matValid;
    p->matValid = true;
    if (p->uProj >= 0 && (fresh || std::memcmp(&p->proj, &_transform[GFX8_TS_PROJECTION], sizeof p->proj) != 0)) {
      p->proj = _transform[GFX8_TS_PROJECTION];
      GLC(glUniformMatrix4fv(p->uProj, 1, GL_FALSE, &p->proj.m[0][0]));
    }
    if (p->uNormalMat >= 0) {
      // Normals go through the inverse of the upper 3x3 (row vectors: n * inverse-transpose).
      const float(*m)[4] = wv.m;
      // Cofactors of the first row: they give the determinant and, below, the first column of the
      // inverse.
      float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1], c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2],
            c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
      float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
      // The identity stays when the matrix is singular or nearly so, since dividing by det would
      // give infinite or huge values. A uniform scale of 2 has det 8 and gives 4 / 8 = 0.5 on the
      // diagonal.
      float inv[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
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
      // inv is row-major, so GL_TRUE turns it into GL's column order and the shader's matrix is
      // inv itself.
      GLC(glUniformMatrix3fv(p->uNormalMat, 1, GL_TRUE, inv));
    }
    if (p->uTexMat >= 0 && (fresh || std::memcmp(p->texMat, &_transform[GFX8_TS_TEXTURE0], sizeof p->texMat) != 0)) {
      // Copies four matrices at once, which needs the texture transforms to be consecutive from
      // GFX8_TS_TEXTURE0 on.
      std::memcpy(p->texMat, &_transform[GFX8_TS_TEXTURE0], sizeof p->texMat);
      GLC(glUniformMatrix4fv(p->uTexMat, 4, GL_FALSE, &p->texMat[0].m[0][0]));
    }
  }
  if (p->seenMaterial != _versionMaterial) {
    p->seenMaterial = _versionMaterial;
    // GL reads four floats from r on, so the colour struct must hold its components side by side.
    GLC(glUniform4fv(p->uMatDiffuse, 1, &_material.diffuse.r));
    GLC(glUniform4fv(p->uMatAmbient, 1, &_material.ambient.r));
    GLC(glUniform4fv(p->uMatSpecular, 1, &_material.specular.r));
    GLC(glUniform4fv(p->uMatEmissive, 1, &_material.emissive.r));
    GLC(glUniform1f(p->uMatPower, _material.power));
  }
  if (p->seenLights != _versionLights) {
    p->seenLights = _versionLights;
    // The arrays start at zero, so slots without a light are sent as zeros instead of stale
    // values.
    float pos[3 * _GFX8_GL_LIGHTS] = {}, dir[3 * _GFX8_GL_LIGHTS] = {}, att[3 * _GFX8_GL_LIGHTS] = {},
          spot[3 * _GFX8_GL_LIGHTS] = {}, dif[4 * _GFX8_GL_LIGHTS] = {}, spe[4 * _GFX8_GL_LIGHTS] = {},
          amb[4 * _GFX8_GL_LIGHTS] = {}, range[_GFX8_GL_LIGHTS] = {};
    const gfx8Matrix& v = _transform[GFX8_TS_VIEW];
    uint32_t slot = 0;
    for (uint32_t i = 0; i < GFX8_MAX_LIGHTS && slot < _GFX8_GL_LIGHTS; ++i) {
      if (!_lightOn[i]) continue;
      const gfx8Light& l = _lights[i];
      const float lp[3] = {l.position.x, l.position.y, l.position.z}, ld[3] = {l.direction.x, l.direction.y, l.direction.z};
      for (int c = 0; c < 3; ++c) {
        // Lights are moved into view space: a position gets the translation row, a direction does
        // not. The result depends on the view matrix too, so _versionLights has to move when the
        // view changes, not only when a light does.
        pos[3 * slot + c] = lp[0] * v.m[0][c] + lp[1] * v.m[1][c] + lp[2] * v.m[2][c] + v.m[3][c];
        dir[3 * slot + c] = ld[0] * v.m[0][c] + ld[1] * v.m[1][c] + ld[2] * v.m[2][c];
      }
      att[3 * slot] = l.attenuation0; att[3 * slot + 1] = l.attenuation1; att[3 * slot + 2] = l.attenuation2;
      // theta and phi are full cone angles in radians, so the cosine is taken of half: a theta of
      // pi/3 gives cos(pi/6), about 0.866.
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
  auto argb = [](uint32_t c, float* out) {
    out[0] = float((c >> 16) & 255) / 255.0f;
    out[1] = float((c >> 8) & 255) / 255.0f;
    out[2] = float(c & 255) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
  };
  // Layout: 0-3 ambient, 4-7 texture factor, 8-10 fog colour, 11 alpha reference, 12-15 viewport,
  // 16-18 fog start, end and density, 19 the fog distance choice. The offsets in the uploads below
  // must agree with it.
  float misc[20];
  argb(_rs[GFX8_RS_AMBIENT], misc);
  argb(_rs[GFX8_RS_TEXTUREFACTOR], misc + 4);
  argb(_rs[GFX8_RS_FOGCOLOR], misc + 8);
  // Overwrites the fog colour's alpha written just before. The fog uniform takes three floats, so
  // nothing is lost. The reference stays on the 0 to 255 scale.
  misc[11] = float(_rs[GFX8_RS_ALPHAREF] & 255);
  misc[12] = float(_viewport.x);
  misc[13] = float(_viewport.y);
  misc[14] = float(_viewport.width);
  misc[15] = float(_viewport.height);
  // Float states sit as raw bits in the integer state array, so the pattern is reinterpreted, not
  // converted.
  misc[16] = gfx8BitsFloat(_rs[GFX8_RS_FOGSTART]);
  misc[17] = gfx8BitsFloat(_rs[GFX8_RS_FOGEND]);
  misc[18] = gfx8BitsFloat(_rs[GFX8_RS_FOGDENSITY]);
  // Table fog reads the eye distance (w) when the projection gives one, else the depth value.
  const gfx8Matrix& pr = _transform[GFX8_TS_PROJECTION];
  // A perspective matrix with m[2][3] = 1 and m[3][3] = 0 makes w the eye depth and gives 1; an
  // orthographic one has 0 and 1 there and gives 0.
  misc[19] = rhw || (pr.m[3][3] == 0.0f && pr.m[2][3] != 0.0f) ? 1.0f : 0.0f;
  // One comparison settles the whole group; a single changed value resends all of it to this
  // program.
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

// Binds for reading and drawing together. Code that binds one side directly must set _boundFbo to
// ~0u afterwards, or a later call here would skip a bind that is needed.
void _GlDevice::_bindFbo(GLuint fbo) {
  if (_boundFbo == fbo) return;
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, fbo));
  _boundFbo = fbo;
}

GLuint _GlDevice::_targetFbo() { return _target == _backBuffer ? _backFbo : _rtFbo; }

void _GlDevice::_applyFixed() {
  bool blend = _rs[GFX8_RS_ALPHABLENDENABLE] != 0;
  if (int(blend) != _gl.blend) {
    _gl.blend = blend;
    GLC(blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND));
  }
  if (blend) {
    // Factors matter only while blending is on, so a change made with blending off goes out when
    // it is next enabled.
    GLenum s = _glBlend(_rs[GFX8_RS_SRCBLEND]), d = _glBlend(_rs[GFX8_RS_DESTBLEND]);
    if (s != _gl.src || d != _gl.dst) {
      _gl.src = s;
      _gl.dst = d;
      GLC(glBlendFunc(s, d));
    }
  }
  // Without a depth surface on the target the test is off, whatever the render state asks for.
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
    // GL's front face is left at its default, counter-clockwise, which is clockwise on the screen.
    // Culling the screen's counter-clockwise triangles therefore means GL_BACK.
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
  // A bias of 4 becomes glPolygonOffset(-1, -8). The cache starts at -1, which no bias equals, so
  // the first draw sets the state either way.
  if (bias != _gl.offset) {
    _gl.offset = bias;
    if (bias > 0.0f) {
      GLC(glEnable(GL_POLYGON_OFFSET_FILL));
      GLC(glEnable(GL_POLYGON_OFFSET_LINE));
      GLC(glPolygonOffset(-bias * 0.25f, -bias * 2.0f));
    } else {
      GLC(glDisable(GL_POLYGON_OFFSET_FILL));
      GLC(glDisable(GL_POLYGON_OFFSET_LINE));
    }
  }
  const gfx8Viewport& v = _viewport;
  // Row 0 of the targets is the top row, so y is passed on without a flip. The depth range is part
  // of the struct, so a change of minZ alone also gets here.
  if (std::memcmp(&v, &_gl.viewport, sizeof v) != 0) {
    _gl.viewport = v;
    GLC(glViewport(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height)));
    GLC(glDepthRange(v.minZ, v.maxZ));
  }
}

// Creates the GL texture on first use and afterwards sends only dirty images. It binds on the
// active unit without touching the cache, so the caller has to update or reset the bound-texture
// entries.
void _GlDevice::_uploadTexture(gfx8BaseTexture* t) {
  bool cube = t->GetType() == GFX8_RTYPE_CUBETEXTURE;
  GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  _TexLayout lay = _texLayout(t->_format);
  bool fresh = t->_native == 0;
  if (fresh) {
    GLC(glGenTextures(1, &t->_native));
    GLC(glBindTexture(target, t->_native));
    // Otherwise GL would expect levels down to 1x1 and treat a shorter chain as incomplete.
    GLC(glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(t->_levels - 1)));
    if (lay.alphaOne) GLC(glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GL_ONE));
    if (lay.alphaOnly) {
      GLint sw[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
      GLC(glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, sw));
    }
  } else {
    GLC(glBindTexture(target, t->_native));
  }
  std::vector<uint8_t> converted;
  for (uint32_t f = 0; f < t->_faces; ++f)
    for (uint32_t l = 0; l < t->_levels; ++l) {
      // Images are numbered face by face: with three levels, level 1 of face 2 is index 7. A new
      // texture sends them all, so that each level gets storage.
      uint32_t index = f * t->_levels + l;
      if (!fresh && !t->_dirty[index]) continue;
      t->_dirty[index] = 0;
      gfx8BaseTexture::_Image* img = t->_image(f, l);
      GLenum face = cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f) : GL_TEXTURE_2D;
      const uint8_t* bits = img->bits.data();
      if ((t->_usage & GFX8_USAGE_RENDERTARGET) && !fresh) continue;  // drawn into by GL, not by the CPU
      // A new render target only needs storage, so GL gets a null pointer instead of pixels.
      if (t->_usage & GFX8_USAGE_RENDERTARGET) bits = nullptr;
      if (lay.compressed) {
        // GL rejects compressed data whose byte count does not fit the dimensions, so the size of
        // the stored image is passed along.
        GLC(glCompressedTexImage2D(face, GLint(l), lay.internal, GLsizei(img->width), GLsizei(img->height), 0,
                                   GLsizei(img->bits.size()), bits));
        continue;
      }
      if (lay.convert && bits) {
        // The buffer is reused from level to level; GL has taken its copy by the time glTexImage2D
        // returns.
        converted.resize(size_t(img->width) * img->height * 4);
        uint32_t bpp = gfx8FormatBytesPerPixel(t->_format);
        for (size_t i = 0; i < size_t(img->width) * img->height; ++i) {
          uint32_t c = _gfx8DecodePixel(t->_format, bits + i * bpp);
          std::memcpy(&converted[i * 4], &c, 4);
        }
        bits = converted.data();
      }
      GLC(glTexImage2D(face, GLint(l), GLint(lay.internal), GLsizei(img->width), GLsizei(img->height), 0, lay.format,
                       lay.type, bits));
    }
  t->_anyDirty = false;
}

// Puts the texture and sampler settings in place for each stage that the key gives a texture kind.
// Other stages keep their old binding, which does not matter to this program.
bool _GlDevice::_bindTextures(const _gfx8ProgramKey& key) {
  for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s) {
    uint32_t kind = (key.colour[s] >> 24) & 3;
    gfx8BaseTexture* t = kind ? _textures[s] : nullptr;
    if (!t) continue;
    GLenum target = kind == _GFX8_TEX_CUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // The upload and the bind below both act on the active unit, so it has to be right before
    // either.
    if (int(s) != _gl.activeUnit) {
      _gl.activeUnit = int(s);
      GLC(glActiveTexture(GL_TEXTURE0 + s));
    }
    if (t->_native == 0 || t->_anyDirty) {
      _uploadTexture(t);
      // The upload left the texture bound on this unit, so the cache is brought up to date without
      // another bind.
      _gl.boundTex[s] = t->_native;
      _gl.boundTarget[s] = target;
    } else if (_gl.boundTex[s] != t->_native || _gl.boundTarget[s] != target) {
      // The target is part of the comparison above because one unit has separate 2D and cube
      // bindings.
      GLC(glBindTexture(target, t->_native));
      _gl.boundTex[s] = t->_native;
      _gl.boundTarget[s] = target;
    }
    // Sampler from the stage states.
    const uint32_t* st = _tss[s];
    uint32_t want[8] = {st[GFX8_TSS_ADDRESSU], st[GFX8_TSS_ADDRESSV], st[GFX8_TSS_MAGFILTER], st[GFX8_TSS_MINFILTER],
                        st[GFX8_TSS_MIPFILTER], st[GFX8_TSS_MIPMAPLODBIAS], st[GFX8_TSS_MAXANISOTROPY],
                        st[GFX8_TSS_MAXMIPLEVEL]};
    // The sampler is the last work for a stage, so continue skips only settings that are already
    // in place.
    if (_samplerValid[s] && std::memcmp(want, _samplerState[s], sizeof want) == 0) continue;
    _samplerValid[s] = true;
    std::memcpy(_samplerState[s], want, sizeof want);
    GLuint sm = _samplers[s];
    GLC(glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, GLint(_glAddress(want[0]))));
    GLC(glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, GLint(_glAddress(want[1]))));
    // The stage supplies modes for U and V only; the third direction follows U.
    GLC(glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, GLint(_glAddress(want[0]))));
    bool magLinear = want[2] == GFX8_TEXF_LINEAR || want[2] == GFX8_TEXF_ANISOTROPIC;
    bool minLinear = want[3] == GFX8_TEXF_LINEAR || want[3] == GFX8_TEXF_ANISOTROPIC;
    GLenum minf = minLinear ? GL_LINEAR : GL_NEAREST;
    // Without a mip filter the plain GL_LINEAR or GL_NEAREST reads the base level alone. Point
    // picks the nearest level, and linear or a higher code blends two levels.
    if (want[4] == GFX8_TEXF_POINT) minf = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (want[4] >= GFX8_TEXF_LINEAR) minf = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    GLC(glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST));
    GLC(glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, GLint(minf)));
    GLC(glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, gfx8BitsFloat(want[5])));
    // The most detailed level allowed is a lower limit on the level of detail: 2 keeps levels 0
    // and 1 from being sampled.
    GLC(glSamplerParameterf(sm, GL_TEXTURE_MIN_LOD, float(want[7])));
    if (_hasAniso) {
      bool aniso = want[2] == GFX8_TEXF_ANISOTROPIC || want[3] == GFX8_TEXF_ANISOTROPIC;
      // A state of 0 is raised to 1, the lowest value GL accepts, and the upper end is the limit
      // in the caps. Other filters set it back to 1.
      float a = aniso ? float(std::clamp(want[6], 1u, _caps.maxAnisotropy)) : 1.0f;
      GLC(glSamplerParameterf(sm, GL_TEXTURE_MAX_ANISOTROPY_EXT, a));
    }
  }
  return true;
}

// Brings the GL copy of a buffer up to date and leaves it bound to target. The bytes in _bits are
// the master copy; _dirtyLow up to but not including _dirtyHigh is the range changed since the
// last upload.
void _GlDevice::_uploadBuffer(gfx8Buffer* b, GLenum target) {
  GLenum usage = (b->_usage & GFX8_USAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  if (b->_native == 0) {
    GLC(glGenBuffers(1, &b->_native));
    GLC(glBindBuffer(target, b->_native));
    GLC(glBufferData(target, GLsizeiptr(b->_bits.size()), b->_bits.data(), usage));
    // The whole buffer has just been sent, so the pending range is emptied with it.
    b->_dirtyLow = b->_dirtyHigh = 0;
    b->_discarded = false;
    return;
  }
  GLC(glBindBuffer(target, b->_native));
  // Low at or above high is the empty range; the bind was all that was needed.
  if (b->_dirtyLow >= b->_dirtyHigh) return;
  // A discarding lock hands the old storage back to the driver instead of waiting on it.
  if (b->_discarded) GLC(glBufferData(target, GLsizeiptr(b->_bits.size()), nullptr, usage));
  GLC(glBufferSubData(target, GLintptr(b->_dirtyLow), GLsizeiptr(b->_dirtyHigh - b->_dirtyLow),
                      b->_bits.data() + b->_dirtyLow));
  b->_dirtyLow = b->_dirtyHigh = 0;
  b->_discarded = false;
}

// Binds the stream's vertex buffer and describes its members to GL through _vao. Attribute
// pointers remember the buffer bound when they are set, so another buffer, vertex format, stride
// or base means setting them all again.
void _GlDevice::_layout(uint64_t base) {
  gfx8VertexBuffer* vb = _stream.vb;
  bool vbChanged = _gl.vb != vb->_native || vb->_dirtyLow < vb->_dirtyHigh;
  if (vbChanged || vb->_native == 0) {
    // New data for the same buffer keeps its GL name, so the pointers stay good and the test below
    // can still return early.
    _uploadBuffer(vb, GL_ARRAY_BUFFER);
  }
  if (_gl.vb == vb->_native && _gl.layoutFvf == _fvf && _gl.layoutStride == _stream.stride && _gl.layoutBase == base)
    return;
  if (_gl.vb != vb->_native) GLC(glBindBuffer(GL_ARRAY_BUFFER, vb->_native));
  _gl.vb = vb->_native;
  _gl.layoutFvf = _fvf;
  _gl.layoutStride = _stream.stride;
  _gl.layoutBase = base;
  GLsizei stride = GLsizei(_stream.stride);
  uintptr_t off = uintptr_t(base);
  bool attr[12] = {};
  auto ptr = [&](GLuint loc, GLint size, GLenum type, GLboolean norm, uintptr_t at) {
    GLC(glVertexAttribPointer(loc, size, type, norm, stride, reinterpret_cast<const void*>(at)));
    attr[loc] = true;
  };
  bool rhw = (_fvf & GFX8_FVF_POSITION_MASK) == GFX8_FVF_XYZRHW;
  // Locations are 0 position, 1 normal, 2 and 3 the colours, 4 + k texture set k; the generated
  // vertex shader has to use the same ones. off moves through the members in the order in which
  // gfx8FvfStride adds them up.
  ptr(0, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, off);
  off += rhw ? 16 : 12;
  if (_fvf & GFX8_FVF_NORMAL) { ptr(1, 3, GL_FLOAT, GL_FALSE, off); off += 12; }
  // Colours are 0xAARRGGBB words: bytes B, G, R, A in memory.
  if (_fvf & GFX8_FVF_DIFFUSE) { ptr(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, off); off += 4; }
  if (_fvf & GFX8_FVF_SPECULAR) { ptr(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, off); off += 4; }
  for (uint32_t k = 0; k < gfx8FvfTexCount(_fvf); ++k) {
    uint32_t n = gfx8FvfTexSize(_fvf, k);
    ptr(4 + k, GLint(n), GL_FLOAT, GL_FALSE, off);
    off += 4 * n;
  }
  // An array left enabled by an earlier format would feed this draw from a stale pointer, so
  // members this format lacks are switched off.
  for (GLuint i = 0; i < 12; ++i) GLC(attr[i] ? glEnableVertexAttribArray(i) : glDisableVertexAttribArray(i));
}

gfx8Result _GlDevice::_doDraw(uint32_t type, uint32_t first, uint32_t count, bool indexed) {
  _current();
  // The order from here on matters: the program must be in use before its uniforms are sent, and
  // target, state, textures and buffers must be in place before the draw call.
  _bindFbo(_targetFbo());
  _gfx8ProgramKey key;
  _makeKey(&key);
  _Program* p = _program(key);
  if (!p) return GFX8_ERR_INVALIDCALL;
  if (_gl.program != p->id) {
    _gl.program = p->id;
    GLC(glUseProgram(p->id));
  }
  _uploadUniforms(p);
  _applyFixed();
  _bindTextures(key);
  if (indexed) {
    _layout(0);
    // The index buffer binding is part of _vao, so it lasts from draw to draw and is renewed only
    // for another buffer or new data.
    if (_indices->_native == 0 || _indices->_dirtyLow < _indices->_dirtyHigh || _gl.ib != _indices->_native) {
      _uploadBuffer(_indices, GL_ELEMENT_ARRAY_BUFFER);
      _gl.ib = _indices->_native;
    }
    // Indices are 16 bits wide, so first turns into a byte offset: index 30 starts at byte 60. GL
    // adds _baseVertex to each index, which lets the attribute pointers stay at base 0.
    GLC(glDrawElementsBaseVertex(_glPrimitive(type), GLsizei(count), GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(uintptr_t(first) * 2), GLint(_baseVertex)));
  } else {
    _layout(0);
    GLC(glDrawArrays(_glPrimitive(type), GLint(first), GLsizei(count)));
  }
  return GFX8_OK;
}

gfx8Result _GlDevice::_doClear(const gfx8Rect& r, uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
  _current();
  _bindFbo(_targetFbo());
  // glClear ignores the viewport but obeys the scissor, which is what limits it to the rectangle.
  GLC(glEnable(GL_SCISSOR_TEST));
  GLC(glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top));
  GLbitfield bits = 0;
  if (flags & GFX8_CLEAR_TARGET) {
    GLC(glClearColor(float((colour >> 16) & 255) / 255.0f, float((colour >> 8) & 255) / 255.0f,
                     float(colour & 255) / 255.0f, float(colour >> 24) / 255.0f));
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & GFX8_CLEAR_ZBUFFER) {
    // glClear writes depth only while the depth mask is on. The cache records the change, so the
    // next draw puts back the mask its states ask for.
    if (_gl.depthMask != 1) {
      _gl.depthMask = 1;
      GLC(glDepthMask(GL_TRUE));
    }
    GLC(glClearDepth(std::clamp(z, 0.0f, 1.0f)));
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & GFX8_CLEAR_STENCIL) {
    GLC(glClearStencil(GLint(stencil)));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  GLC(glClear(bits));
  // Draws and blits obey the scissor as well, so leaving it on would cut them to this rectangle.
  GLC(glDisable(GL_SCISSOR_TEST));
  return GFX8_OK;
}

// The back target is only read here, so its content survives the present. On the way the GL state
// of draws is disturbed, and each cached value that no longer holds is reset.
gfx8Result _GlDevice::_doPresent() {
  _current();
  GLsizei w = GLsizei(_params.backBufferWidth), h = GLsizei(_params.backBufferHeight);
  GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, _backFbo));
  GLC(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _frontFbo));
  GLC(glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST));
  // Through the gamma ramp into the shown image (bottom row first, as windows want).
  if (_rampDirty) {
    _rampDirty = false;
    // Entry i holds the three 16-bit outputs for a channel value of i, and the shader keeps their
    // high bytes. The fourth channel is only filler.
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
    // Integer textures cannot be filtered; with a linear filter this one would be incomplete and
    // its fetches undefined.
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
  }
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, _showFbo));
  _boundFbo = _showFbo;
  GLC(glViewport(0, 0, w, h));
  // The quad covers the whole target and wants none of the draw state. These settings bypass the
  // cache, so the entries here and below become unknown and the next _applyFixed sends them again.
  _gl.viewport = gfx8Viewport{~0u, ~0u, 0, 0, -1, -1};
  GLC(glDisable(GL_BLEND));
  GLC(glDisable(GL_DEPTH_TEST));
  GLC(glDisable(GL_CULL_FACE));
  GLC(glPolygonMode(GL_FRONT_AND_BACK, GL_FILL));
  _gl.blend = _gl.depthTest = _gl.cull = -1;
  _gl.polygonMode = 0;
  GLC(glUseProgram(_gammaProgram));
  _gl.program = _gammaProgram;
  GLC(glActiveTexture(GL_TEXTURE0));
  GLC(glBindTexture(GL_TEXTURE_2D, _frontColour));
  // With no sampler object bound, the textures' own nearest filters apply; a stage's filter or
  // wrap mode must not reach the frame or the ramp.
  GLC(glBindSampler(0, 0));
  GLC(glActiveTexture(GL_TEXTURE1));
  GLC(glBindTexture(GL_TEXTURE_2D, _rampTex));
  GLC(glBindSampler(1, 0));
  // The corners come from gl_VertexID, so no attribute is needed, but a core profile still
  // requires a bound vertex array.
  GLC(glBindVertexArray(_emptyVao));
  GLC(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
  GLC(glBindVertexArray(_vao));
  // The sampler objects return to their units with their settings unchanged, so _samplerState
  // still holds.
  GLC(glBindSampler(0, _samplers[0]));
  GLC(glBindSampler(1, _samplers[1]));
  // Units 0 and 1 now hold the frame and the ramp. Forgetting the cached names makes _bindTextures
  // bind the stage textures again.
  for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s) _gl.boundTex[s] = 0;
  _gl.activeUnit = -1;
  int ww = 0, wh = 0;
  // The drawable can differ in size from the frame, for example on a high-density display or after
  // a resize, and the linear blit stretches the frame to fit.
  SDL_GL_GetDrawableSize(_window, &ww, &wh);
  GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, _showFbo));
  GLC(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
  GLC(glBlitFramebuffer(0, 0, w, h, 0, 0, ww, wh, GL_COLOR_BUFFER_BIT, GL_LINEAR));
  // The read and draw bindings now differ, so no single name describes them.
  _boundFbo = ~0u;
  SDL_GL_SwapWindow(_window);
  // The error flag stays set until it is read, so an error from an earlier draw is also reported
  // here.
  return glGetError() == GL_NO_ERROR ? GFX8_OK : GFX8_ERR_DEVICELOST;
}

gfx8Result _GlDevice::_doReadFrame(bool front, const gfx8Rect& r, uint32_t* out) {
  _current();
  // Both targets keep the top row first, so neither the rectangle nor the rows read need turning.
  GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, front ? _frontFbo : _backFbo));
  GLC(glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out));
  _boundFbo = ~0u;
  size_t n = size_t(r.right - r.left) * size_t(r.bottom - r.top);
  for (size_t i = 0; i < n; ++i) out[i] |= 0xFF000000u;  // a shown frame is opaque
  return GFX8_OK;
}

gfx8Result _GlDevice::ReadDisplayedFrame(std::vector<uint32_t>* pixels, uint32_t* w, uint32_t* h) {
  if (!pixels || !w || !h) return GFX8_ERR_INVALIDCALL;
  _current();
  *w = _params.backBufferWidth;
  *h = _params.backBufferHeight;
  pixels->resize(size_t(*w) * *h);
  // This is the image after gamma, unlike what _doReadFrame reads. The gamma shader writes alpha
  // 1, so the pixels are already opaque. In the turning below a five-row image swaps rows 0 and 4,
  // then 1 and 3, and row 2 stays.
  GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, _showFbo));
  GLC(glReadPixels(0, 0, GLsizei(*w), GLsizei(*h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels->data()));
  _boundFbo = ~0u;
  // The shown image keeps GL's bottom-up rows: turn them for the caller.
  for (uint32_t y = 0; y < *h / 2; ++y)
    std::swap_ranges(pixels->begin() + size_t(y) * *w, pixels->begin() + size_t(y + 1) * *w,
                     pixels->begin() + size_t(*h - 1 - y) * *w);
  return GFX8_OK;
}

// Attaches the surfaces the core has put into _target and _targetDepth, and answers INVALIDCALL
// when GL cannot draw into the combination.
gfx8Result _GlDevice::_doSetTarget() {
  _current();
  // Depth: the device's own buffer, a surface made by CreateDepthStencilSurface,
  // or none (a larger buffer left attached would also clip the colour target to its size).
  GLuint depth = _targetDepth ? _backDepth : 0;
  if (_targetDepth && _targetDepth != _depthSurface) {
    // Storage for such a surface is made when it first becomes a target, as 24-bit depth with
    // 8-bit stencil whatever its own format says.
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
    gfx8BaseTexture* t = _target->_texture;
    // A texture that has not been uploaded yet has no GL object to attach.
    if (t->_native == 0) _uploadTexture(t);
    // The upload may have bound the texture on whichever unit was active, so no cached binding is
    // relied on.
    for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s) _gl.boundTex[s] = 0;
    _gl.activeUnit = -1;
    if (!_rtFbo) GLC(glGenFramebuffers(1, &_rtFbo));
    fbo = _rtFbo;
  }
  // One framebuffer object serves all render textures, so the bind is followed by a new colour
  // attachment each time such a target is set.
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, fbo));
  _boundFbo = fbo;
  if (fbo == _rtFbo)
    GLC(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _target->_texture->_native,
                               GLint(_target->_level)));
  // Renderbuffer 0 detaches, which is how a target without depth loses the buffer of the one
  // before it.
  GLC(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth));
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? GFX8_OK : GFX8_ERR_INVALIDCALL;
}

// Frees the GL object behind a resource. Without a context there is nothing to delete. Setting
// _native back to 0 makes a later use create and fill the object anew.
void _GlDevice::_doReleaseNative(gfx8Resource* r) {
  if (!r->_native || !_context) return;
  _current();
  switch (r->GetType()) {
    case GFX8_RTYPE_TEXTURE:
    case GFX8_RTYPE_CUBETEXTURE:
      // GL may give a freed name to the next object it creates; a cache entry still holding that
      // name would make the new object look bound already.
      for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s)
        if (_gl.boundTex[s] == r->_native) _gl.boundTex[s] = 0;
      GLC(glDeleteTextures(1, &r->_native));
      break;
    case GFX8_RTYPE_VERTEXBUFFER:
    case GFX8_RTYPE_INDEXBUFFER:
      if (_gl.vb == r->_native) _gl.vb = ~0u;
      if (_gl.ib == r->_native) _gl.ib = ~0u;
      GLC(glDeleteBuffers(1, &r->_native));
      break;
    // Surfaces get their GL name from _doSetTarget, which makes renderbuffers for depth.
    case GFX8_RTYPE_SURFACE: GLC(glDeleteRenderbuffers(1, &r->_native)); break;
    default: break;
  }
  r->_native = 0;
}

// ---- The system --------------------------------------------------------------

class _GlSystem : public gfx8System {
 public:
  // gfx8CreateSystem fills the public fields after construction; the methods only read them.
  explicit _GlSystem(const gfx8Imports& host) : imports(host) {}
  gfx8Imports imports;
  _Probe probe;
  gfx8Caps caps{};
  struct Adapter {
    std::vector<gfx8DisplayMode> modes;
    gfx8DisplayMode desktop;
    char name[256];
  };
  std::vector<Adapter> adapters;

  uint32_t Release() override {
    delete this;
    return 0;
  }
  uint32_t GetAdapterCount() override { return uint32_t(adapters.size()); }
  gfx8Result GetAdapterInfo(uint32_t a, gfx8AdapterInfo* info) override {
    if (a >= adapters.size() || !info) return GFX8_ERR_INVALIDCALL;
    *info = {};
    std::snprintf(info->driver, sizeof info->driver, "OpenGL %.200s", probe.version);
    // The precision cuts each text at 200 characters, so a long renderer name does not push out
    // the display name.
    std::snprintf(info->description, sizeof info->description, "%.200s on %.200s", probe.renderer, adapters[a].name);
    info->versionHigh = (3u << 16) | 3u;
    // Index plus one serves as the handle, so adapter 0 does not come out as null.
    // GetAdapterMonitor must give the same value.
    info->monitor = reinterpret_cast<void*>(uintptr_t(a + 1));
    return GFX8_OK;
  }
  gfx8Result GetDeviceCaps(uint32_t a, gfx8Caps* c) override {
    if (a >= adapters.size() || !c) return GFX8_ERR_INVALIDCALL;
    *c = caps;
    return GFX8_OK;
  }
  void* GetAdapterMonitor(uint32_t a) override {
    return a < adapters.size() ? reinterpret_cast<void*>(uintptr_t(a + 1)) : nullptr;
  }
  uint32_t GetAdapterModeCount(uint32_t a) override { return a < adapters.size() ? uint32_t(adapters[a].modes.size()) : 0; }
  gfx8Result EnumAdapterModes(uint32_t a, uint32_t i, gfx8DisplayMode* m) override {
    if (a >= adapters.size() || !m || i >= adapters[a].modes.size()) return GFX8_ERR_INVALIDCALL;
    *m = adapters[a].modes[i];
    return GFX8_OK;
  }
  gfx8Result GetAdapterDisplayMode(uint32_t a, gfx8DisplayMode* m) override {
    if (a >= adapters.size() || !m) return GFX8_ERR_INVALIDCALL;
    *m = adapters[a].desktop;
    return GFX8_OK;
  }
  gfx8Result CheckDeviceFormat(uint32_t a, uint32_t, uint32_t usage, uint32_t type, uint32_t format) override {
    if (a >= adapters.size()) return GFX8_ERR_INVALIDCALL;
    // Depth surfaces are answered first, because the next test refuses D16 and the codes above it.
    if (type == GFX8_RTYPE_SURFACE && (usage & GFX8_USAGE_DEPTHSTENCIL))
      return (format == GFX8_FMT_D16 || format == GFX8_FMT_D24S8 || format == GFX8_FMT_D32) ? GFX8_OK
                                                                                            : GFX8_ERR_NOTAVAILABLE;
    if (format == GFX8_FMT_UNKNOWN || format >= GFX8_FMT_D16) return GFX8_ERR_NOTAVAILABLE;
    if (gfx8FormatIsCompressed(format) && !probe.s3tc) return GFX8_ERR_NOTAVAILABLE;
    if ((usage & GFX8_USAGE_RENDERTARGET) && format != GFX8_FMT_A8R8G8B8 && format != GFX8_FMT_X8R8G8B8)
      return GFX8_ERR_NOTAVAILABLE;
    return GFX8_OK;
  }
  gfx8Result CreateDevice(uint32_t a, uint32_t vp, gfx8PresentParams* p, gfx8Device** out) override {
    if (a >= adapters.size() || !p || !out || vp < GFX8_VP_HARDWARE || vp > GFX8_VP_SOFTWARE) return GFX8_ERR_INVALIDCALL;
    // The frame is a texture in GL, so the texture limits bound its size.
    if (p->backBufferWidth == 0 || p->backBufferHeight == 0 || p->backBufferWidth > caps.maxTextureWidth ||
        p->backBufferHeight > caps.maxTextureHeight)
      return GFX8_ERR_INVALIDCALL;
    // The choice is written back to the caller, and open() picks the colour storage of the back
    // target from it.
    if (p->backBufferFormat == GFX8_FMT_UNKNOWN) p->backBufferFormat = GFX8_FMT_X8R8G8B8;
    auto* d = new _GlDevice(*p, caps, imports);
    gfx8Result r = d->open(probe);
    if (r != GFX8_OK) {
      // Release also frees whatever open() had made; *out is left untouched.
      d->Release();
      return r;
    }
    *out = d;
    return GFX8_OK;
  }
};

// Asks a temporary context for version and limits, because GL answers neither without one. Window
// and context are gone again on return.
bool _probe(_Probe* probe) {
  SDL_Window* w = SDL_CreateWindow("gfx8", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!w) return false;
  SDL_GLContext c = nullptr;
  if (_makeContext(w, &c)) {
    SDL_GL_MakeCurrent(w, c);
    // 33 stands for version 3.3.
    if (epoxy_gl_version() >= 33) {
      probe->ok = true;
      probe->s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
      glGetIntegerv(GL_MAX_TEXTURE_SIZE, &probe->maxTexture);
      // Without either extension maxAniso keeps its start value of 1, and open() then leaves
      // anisotropic filtering off.
      if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
          epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &probe->maxAniso);
      // The strings belong to GL and are copied before the context is deleted.
      std::snprintf(probe->renderer, sizeof probe->renderer, "%s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
      std::snprintf(probe->version, sizeof probe->version, "%s", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    }
    SDL_GL_MakeCurrent(w, nullptr);
    SDL_GL_DeleteContext(c);
  }
  SDL_DestroyWindow(w);
  return probe->ok;
}

uint32_t _sdlFormat(uint32_t f) {
  // A 16-bit mode counts as 5-6-5 only when both channel order and layout say so; other 16-bit
  // modes are taken as 5-5-5.
  if (SDL_BITSPERPIXEL(f) == 16) return SDL_PIXELORDER(f) == SDL_PACKEDORDER_XRGB && SDL_PIXELLAYOUT(f) == SDL_PACKEDLAYOUT_565
                                            ? GFX8_FMT_R5G6B5 : GFX8_FMT_X1R5G5B5;
  return GFX8_FMT_X8R8G8B8;  // 24- and 32-bit desktops alike
}

}  // namespace

// ---- Public functions --------------------------------------------------------

gfx8System* gfx8CreateSystem(const gfx8Imports* imports) {
  // The version is compared before other fields are used, so a host with a different gfx8Imports
  // layout is refused.
  if (!imports || imports->version != GFX8_IMPORTS_VERSION) return nullptr;
  // SDL video (and with it the GL driver) stays up once started: unloading
  // and reloading the driver for every system costs more than keeping it.
  static bool videoUp = false;
  if (!videoUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  videoUp = true;
  auto* sys = new _GlSystem(*imports);
  if (!_probe(&sys->probe)) {
    sys->Release();
    return nullptr;
  }
  // The caps stop at 8192 texels and 16 times anisotropy even when the driver offers more.
  // CreateDevice checks the frame size against them.
  uint32_t maxTex = uint32_t(std::min(sys->probe.maxTexture, 8192));
  sys->caps = _gfx8GlCaps(maxTex, uint32_t(std::min(sys->probe.maxAniso, 16.0f)));
  // SDL gives a negative number on failure; one adapter is still listed then, filled from the
  // fallbacks below.
  int displays = std::max(1, SDL_GetNumVideoDisplays());
  for (int d = 0; d < displays; ++d) {
    _GlSystem::Adapter a{};
    const char* name = SDL_GetDisplayName(d);
    std::snprintf(a.name, sizeof a.name, "%s", name ? name : "display");
    SDL_DisplayMode desk{};
    // A desktop that cannot be read or has no width counts as 640x480 at 60 Hz in 32 bits.
    if (SDL_GetDesktopDisplayMode(d, &desk) != 0 || desk.w <= 0) desk = {SDL_PIXELFORMAT_RGB888, 640, 480, 60, nullptr};
    a.desktop = {uint32_t(desk.w), uint32_t(desk.h), uint32_t(desk.refresh_rate), _sdlFormat(desk.format)};
    struct Size { uint32_t w, h, hz; };
    std::vector<Size> sizes;
    for (int i = 0; i < SDL_GetNumDisplayModes(d); ++i) {
      SDL_DisplayMode m{};
      if (SDL_GetDisplayMode(d, i, &m) == 0 && m.w > 0 && m.h > 0)
        sizes.push_back({uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate)});
    }
    // Headless displays list no real modes: offer the usual sizes up to the desktop.
    if (sizes.empty())
      for (Size s : {Size{640, 480, 60}, Size{800, 600, 60}, Size{1024, 768, 60}})
        if (s.w <= a.desktop.width && s.h <= a.desktop.height) sizes.push_back(s);
    // Reached when the desktop is smaller than 640x480 in either direction; each adapter ends up
    // with at least one size.
    if (sizes.empty()) sizes.push_back({640, 480, 60});
    // Sorts by width, then height, then refresh rate: 640x480 at 75 Hz comes after 60 Hz and
    // before 800x600. The mode list repeats this order once per format, 32-bit first.
    std::sort(sizes.begin(), sizes.end(), [](const Size& x, const Size& y) {
      return std::tie(x.w, x.h, x.hz) < std::tie(y.w, y.h, y.hz);
    });
    // The frame is our own target, so every size works in 32 and 16 bits.
    for (uint32_t f : {GFX8_FMT_X8R8G8B8, GFX8_FMT_R5G6B5})
      for (const Size& s : sizes) a.modes.push_back({s.w, s.h, s.hz, f});
    sys->adapters.push_back(a);
  }
  return sys;
}
