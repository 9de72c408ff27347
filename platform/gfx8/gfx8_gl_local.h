// Internal to the OpenGL implementation of gfx8: the key that selects a
// generated program for the fixed-function states, and the generator.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr uint32_t _GFX8_GL_STAGES = 4;  // blend stages the programs implement
constexpr uint32_t _GFX8_GL_LIGHTS = 8;  // lights the programs implement

// Texture kinds a stage can sample.
enum : uint32_t { _GFX8_TEX_NONE = 0, _GFX8_TEX_2D = 1, _GFX8_TEX_CUBE = 2 };

// Program key, all fields packed into words so that it compares and sorts as
// an array. Filled by the device from its states at draw time.
struct _gfx8ProgramKey {
  uint32_t fvf = 0;
  uint32_t lighting = 0;    // 0 off, else 1 | specular<<1 | localViewer<<2 | normalize<<3 |
                            //   diffuseSource<<4 | ambientSource<<6 | colourVertex<<8
  uint32_t lightKinds = 0;  // per light 2 bits: 0 off, 1 point, 2 spot, 3 directional
  uint32_t fog = 0;         // 0 off, else 1 | tableMode<<1 | vertexMode<<3 | range<<5
  uint32_t alphaTest = 0;   // 0 off, else 8 | compare function
  uint32_t misc = 0;        // 1 add the specular colour after the stages, 2 local viewer for texgen,
                            // 4 flat shading (colours of the first vertex)
  std::array<uint32_t, _GFX8_GL_STAGES> colour{};  // op | arg1<<8 | arg2<<16 | texKind<<24
  std::array<uint32_t, _GFX8_GL_STAGES> alpha{};   // op | arg1<<8 | arg2<<16
  std::array<uint32_t, _GFX8_GL_STAGES> coords{};  // set | generation>>16<<4 | ttff count<<8 | projected<<12

  std::array<uint32_t, 6 + 3 * _GFX8_GL_STAGES> words() const;
  bool operator<(const _gfx8ProgramKey& o) const { return words() < o.words(); }
};

// GLSL 3.30 sources for a key.
std::string _gfx8VertexSource(const _gfx8ProgramKey& key);
std::string _gfx8FragmentSource(const _gfx8ProgramKey& key);
