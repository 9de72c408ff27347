// Internal to the OpenGL implementation of gfx8: the device class its files
// share (gfx8_gl_device.cpp: programs, fixed-function states, drawing and the
// frame; gfx8_gl_resource.cpp: textures, buffers, vertex layout;
// gfx8_gl_system.cpp: adapters and device creation) and its records of GL.
#pragma once

#include "platform/gfx8/gfx8_gl_local.h"
#include "platform/gfx8/gfx8_local.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <vector>

// ---- Types -----------------------------------------------------------------

// Counts every GL call for the benchmark's calls-per-frame figure.
#define GLC(call) (++_nativeCalls, call)

struct _gfx8GlProbe {
  bool ok = false;
  bool s3tc = false;
  int maxTexture = 0;
  float maxAniso = 1.0f;
  char renderer[256] = {};
  char version[256] = {};
};

struct _gfx8GlProgram {
  GLuint id = 0;
  GLint uWorldView, uProj, uNormalMat, uViewport, uTexMat, uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive,
      uMatPower, uAmbient, uFogParams, uFogColor, uFogUseW, uAlphaRef, uTFactor;
  GLint uLightPos, uLightDir, uLightAtt, uLightSpot, uLightDiffuse, uLightSpecular, uLightAmbient, uLightRange;
  uint32_t seenTransform = 0, seenLights = 0, seenMaterial = 0;
  float misc[20] = {};  // last uploaded small values (ambient, fog, tfactor, alpha ref, viewport)
  bool miscValid = false;
  gfx8Matrix proj{}, texMat[4]{};  // last uploaded; most draws change only the world matrix
  bool matValid = false;
};

// What we last told GL, to skip repeated calls.
struct _gfx8GlCache {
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
  uint32_t layoutFvf = ~0u, layoutStride = ~0u;
  uint64_t layoutBase = ~0ull;
  uint32_t attribs = 0;  // enabled vertex attributes of the vertex array, a bit each (none when made)
};

// A pixel rectangle, right and bottom excluded.
struct _gfx8PixelRect {
  int32_t left, top, right, bottom;
  bool overlaps(const _gfx8PixelRect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

// What a held draw reads of the device's states: the GL stages' states,
// textures and coordinate transforms, every render state, the viewport and
// the vertex layout. Two held draws with equal records draw alike whichever
// comes first.
struct _gfx8HeldState {
  gfx8BaseTexture* textures[_GFX8_GL_STAGES];
  gfx8Matrix texTransforms[_GFX8_GL_STAGES];
  uint32_t rs[GFX8_RS_COUNT];
  uint32_t tss[_GFX8_GL_STAGES][GFX8_TSS_COUNT];
  gfx8Viewport viewport;
  uint32_t fvf, stride;
};

// A held draw in its batch: its primitive (GL's) and its vertices there.
struct _gfx8HeldPrimitive {
  GLenum mode;
  GLint first;
  GLsizei count;
};

// Held draws of one state in the order they came: their vertices, each
// one's primitive, and the pixels each may touch.
struct _gfx8HeldBatch {
  uint32_t state = 0;  // index into the held states
  std::vector<uint8_t> vertices;
  uint32_t count = 0;  // vertices
  std::vector<_gfx8HeldPrimitive> primitives;
  _gfx8PixelRect bounds{};
  std::vector<_gfx8PixelRect> draws;
  uint32_t magnified = 0;  // stages magnified in every draw of it (_gfx8GlDevice::_magnified)
};

// One held draw as it came, kept only while batches are checked: drawn
// alone, the frame it makes is the one the batches must make.
struct _gfx8HeldDraw {
  uint32_t state;
  uint32_t type;   // gfx8Primitive
  uint32_t first;  // byte of its vertices in the check's own store
  uint32_t count;  // vertices
};

class _gfx8GlDevice : public _gfx8DeviceCore {
 public:
  _gfx8GlDevice(const gfx8PresentParams& p, const gfx8Caps& caps, const gfx8Imports& imports)
      : _gfx8DeviceCore(p, caps), _imports(imports) {}
  ~_gfx8GlDevice() override { _shutdown(); }
  uint32_t Release() override {
    _shutdown();
    delete this;
    return 0;
  }

  gfx8Result open(const _gfx8GlProbe& probe);
  gfx8Result ReadDisplayedFrame(std::vector<uint32_t>* pixels, uint32_t* w, uint32_t* h) override;

 protected:
  gfx8Result _doClear(const gfx8Rect& r, uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
  gfx8Result _doDraw(uint32_t type, uint32_t first, uint32_t count, bool indexed) override;
  gfx8Result _doPresent() override;
  gfx8Result _doReadFrame(bool front, const gfx8Rect& r, uint32_t* out) override;
  gfx8Result _doSetTarget() override;
  void _doReleaseNative(_gfx8Resource* r) override;
  void _doFlush() override { _flushHeld(); }
  void _doTextureChanging(_gfx8BaseTexture* t) override;
  void _doReadTextureBack(_gfx8BaseTexture* t) override;
  void _doGammaChanged() override { _rampDirty = true; }
  void _doSwapInterval() override;

 private:
  void _shutdown();
  void _current() {
    if (SDL_GL_GetCurrentContext() != _context) SDL_GL_MakeCurrent(_window, _context);
  }
  GLuint _compile(const char* vs, const char* fs);
  _gfx8GlProgram* _program(const _gfx8ProgramKey& key);
  void _makeKey(_gfx8ProgramKey* key);
  void _uploadUniforms(_gfx8GlProgram* p);
  void _applyFixed();
  bool _bindTextures(const _gfx8ProgramKey& key);
  void _uploadTexture(_gfx8BaseTexture* t);
  void _uploadBuffer(_gfx8Buffer* b, GLenum target);
  void _layout(uint64_t base);
  void _bindFbo(GLuint fbo);
  // The shown image into a target of the window's size: cleared black, the
  // frame placed by gfx8PresentRect.
  void _toWindow(GLuint fbo, int width, int height);
  // The shown image into the window, and the swap.
  gfx8Result _show();
  GLuint _targetFbo();
  // Program, uniforms, fixed states and textures of the current states; false
  // when no program can be made for them.
  bool _prepare();
  // The draw with the current states, at once.
  gfx8Result _drawNow(uint32_t type, uint32_t first, uint32_t count, bool indexed);
  // Points the vertex attributes at `buffer` laid out as `fvf` with `stride`
  // from byte `base`.
  void _attributes(GLuint buffer, uint32_t fvf, uint32_t stride, uint64_t base);

  // ---- Held draws (gfx8_gl_batch.cpp) ----
  // Draws of screen vertices are held back and sent in batches of one state:
  // a draw joins the latest batch of its state unless a later batch may touch
  // one of its pixels. Everything else that draws, clears over them or reads
  // the frame sends them first.
  bool _holdDraw(uint32_t type, uint32_t first, uint32_t count);
  void _flushHeld();
  bool _heldOverlaps(const _gfx8PixelRect& r) const;
  uint32_t _heldStateIndex();
  void _sendBatches();
  void _sendOneByOne();
  void _checkFlush();
  void _saveHeldState(_gfx8HeldState* saved) const;
  void _useHeldState(const _gfx8HeldState& st);
  // The stages of a held draw whose every pixel shows its texture magnified
  // beyond doubt (bit s for stage s).
  uint32_t _magnifiedStages(uint32_t type, const uint8_t* v, uint32_t count) const;

  gfx8Imports _imports;
  SDL_Window* _window = nullptr;
  bool _ownWindow = false;
  SDL_GLContext _context = nullptr;
  GLuint _vao = 0, _emptyVao = 0;
  GLuint _backFbo = 0, _backColour = 0, _backDepth = 0;
  GLuint _frontFbo = 0, _frontColour = 0;
  GLuint _showFbo = 0, _showColour = 0;
  GLuint _rtFbo = 0;
  GLuint _gammaProgram = 0, _rampTex = 0;
  bool _rampDirty = true;
  bool _rampIdentity = false;  // every level of the ramp gives itself back
  GLuint _samplers[_GFX8_GL_STAGES] = {};
  uint32_t _samplerState[_GFX8_GL_STAGES][8] = {};
  bool _samplerValid[_GFX8_GL_STAGES] = {};
  bool _hasAniso = false;
  GLuint _boundFbo = ~0u;
  std::map<_gfx8ProgramKey, std::unique_ptr<_gfx8GlProgram>> _programs;
  _gfx8ProgramKey _lastKey;
  _gfx8GlProgram* _lastProgram = nullptr;  // of _lastKey
  _gfx8GlCache _gl;
  bool _open = false;
  std::vector<_gfx8HeldState> _heldStates;
  uint32_t _heldStateSeen = 0;  // _stateVersion of the last held draw's state
  uint32_t _heldStateLast = 0;  // its index
  // Stages of the draw in hand that sample level 0 with the magnification
  // filter only (what GL samples there anyway), without each pixel's level
  // of detail: bit s for stage s. Draws sent one by one for the check sample
  // as asked, so that the check proves this too.
  uint32_t _magnified = 0;
  bool _sampleAsAsked = false;
  std::vector<_gfx8HeldBatch> _batches;  // only the first _batchCount are in use
  uint32_t _batchCount = 0;
  std::vector<uint64_t> _batchOffsets;  // of each batch's vertices in the buffer
  std::vector<GLint> _firsts;           // a multiple draw's primitives
  std::vector<GLsizei> _counts;
  size_t _heldBytes = 0;  // every batch's vertices, sent in one buffer
  GLuint _heldVbo = 0;
  // The check (_gfx8SetBatchCheck): whether the held draws are checked when
  // they go, the draws as they came and their vertices.
  bool _checking = false;
  std::vector<_gfx8HeldDraw> _checkDraws;
  std::vector<uint8_t> _checkVertices;
  GLuint _checkFbo = 0, _checkColour = 0, _checkDepth = 0;
  uint32_t _checkWidth = 0, _checkHeight = 0;
  uint64_t _frames = 0;  // presented
};

// ---- Internal functions ----------------------------------------------------

bool _gfx8GlMakeContext(SDL_Window* window, SDL_GLContext* out);
GLenum _gfx8GlPrimitive(uint32_t type);  // gfx8Primitive
// Counts a GL draw call of any device (_gfx8GlDrawCount).
void _countGlDraw();
