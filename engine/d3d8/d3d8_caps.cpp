// The adapter qualification and its capability dump: every set bit of each
// capability word logged under the SDK constant name that driver logs have
// always used, so old and new logs read alike.

#include "engine/d3d8/d3d8_sys_local.h"

#include "core/framework/vek.h"

#include <cstddef>

// ---- Types -----------------------------------------------------------------

namespace {

// One row of a capability table: a mask to test and the text to log when it is set. Rows are
// constant data and own nothing, since the names are string literals. The printed name plays no
// part in the test, so a wrong pairing would still compile and would mislabel the log.
struct BitName {
  // Must hold a single bit: the test in dumpGroup is a plain AND against zero, so a mask of
  // several bits would be reported as soon as one of them is set.
  uint32_t bit;
  const char* name;
};

// ---- State -----------------------------------------------------------------

const BitName kDevCaps[] = {{GFX8_DEVCAPS_HWRASTERIZATION, "D3DDEVCAPS_HWRASTERIZATION"},
                            {GFX8_DEVCAPS_HWTRANSFORMANDLIGHT, "D3DDEVCAPS_HWTRANSFORMANDLIGHT"},
                            {GFX8_DEVCAPS_DRAWPRIMITIVES2, "D3DDEVCAPS_DRAWPRIMITIVES2"}};
// A set bit with no row in its table produces no line, so a newly supported capability shows up in
// the log only once a row is added here.
const BitName kCaps2[] = {{GFX8_CAPS2_FULLSCREENGAMMA, "D3DCAPS2_FULLSCREENGAMMA"},
                          {GFX8_CAPS2_CANRENDERWINDOWED, "D3DCAPS2_CANRENDERWINDOWED"},
                          {GFX8_CAPS2_CANCALIBRATEGAMMA, "D3DCAPS2_CANCALIBRATEGAMMA"}};
const BitName kMisc[] = {{GFX8_PMISC_MASKZ, "D3DPMISCCAPS_MASKZ"},
                         {GFX8_PMISC_CULLNONE, "D3DPMISCCAPS_CULLNONE"},
                         {GFX8_PMISC_CULLCW, "D3DPMISCCAPS_CULLCW"},
                         {GFX8_PMISC_CULLCCW, "D3DPMISCCAPS_CULLCCW"}};
// Rows are logged in table order, not in the order of the bits in the word, so moving a row
// changes the order of lines in the log.
const BitName kRaster[] = {{GFX8_RASTER_FOGVERTEX, "D3DPRASTERCAPS_FOGVERTEX"},
                           {GFX8_RASTER_FOGTABLE, "D3DPRASTERCAPS_FOGTABLE"},
                           {GFX8_RASTER_FOGRANGE, "D3DPRASTERCAPS_FOGRANGE"},
                           {GFX8_RASTER_WBUFFER, "D3DPRASTERCAPS_WBUFFER"},
                           {GFX8_RASTER_ZBIAS, "D3DPRASTERCAPS_ZBIAS"},
                           {GFX8_RASTER_MIPMAPLODBIAS, "D3DPRASTERCAPS_MIPMAPLODBIAS"},
                           {GFX8_RASTER_ANISOTROPY, "D3DPRASTERCAPS_ANISOTROPY"},
                           {GFX8_RASTER_ZTEST, "D3DPRASTERCAPS_ZTEST"},
                           {GFX8_RASTER_WFOG, "D3DPRASTERCAPS_WFOG"},
                           {GFX8_RASTER_ZFOG, "D3DPRASTERCAPS_ZFOG"}};
// Compare, blend and texture-operation words hold bit (1 << value).
const BitName kCmp[] = {{1u << GFX8_CMP_NEVER, "D3DPCMPCAPS_NEVER"},
                        {1u << GFX8_CMP_LESS, "D3DPCMPCAPS_LESS"},
                        {1u << GFX8_CMP_EQUAL, "D3DPCMPCAPS_EQUAL"},
                        {1u << GFX8_CMP_LESSEQUAL, "D3DPCMPCAPS_LESSEQUAL"},
                        {1u << GFX8_CMP_GREATER, "D3DPCMPCAPS_GREATER"},
                        {1u << GFX8_CMP_NOTEQUAL, "D3DPCMPCAPS_NOTEQUAL"},
                        {1u << GFX8_CMP_GREATEREQUAL, "D3DPCMPCAPS_GREATEREQUAL"},
                        {1u << GFX8_CMP_ALWAYS, "D3DPCMPCAPS_ALWAYS"}};
// Serves both the source and the destination blend word. In Direct3D SRCALPHASAT is a source
// factor, so its row normally matters only for the source word.
const BitName kBlend[] = {{1u << GFX8_BLEND_ZERO, "D3DPBLENDCAPS_ZERO"},
                          {1u << GFX8_BLEND_ONE, "D3DPBLENDCAPS_ONE"},
                          {1u << GFX8_BLEND_SRCCOLOR, "D3DPBLENDCAPS_SRCCOLOR"},
                          {1u << GFX8_BLEND_INVSRCCOLOR, "D3DPBLENDCAPS_INVSRCCOLOR"},
                          {1u << GFX8_BLEND_SRCALPHA, "D3DPBLENDCAPS_SRCALPHA"},
                          {1u << GFX8_BLEND_INVSRCALPHA, "D3DPBLENDCAPS_INVSRCALPHA"},
                          {1u << GFX8_BLEND_DESTALPHA, "D3DPBLENDCAPS_DESTALPHA"},
                          {1u << GFX8_BLEND_INVDESTALPHA, "D3DPBLENDCAPS_INVDESTALPHA"},
                          {1u << GFX8_BLEND_DESTCOLOR, "D3DPBLENDCAPS_DESTCOLOR"},
                          {1u << GFX8_BLEND_INVDESTCOLOR, "D3DPBLENDCAPS_INVDESTCOLOR"},
                          {1u << GFX8_BLEND_SRCALPHASAT, "D3DPBLENDCAPS_SRCALPHASAT"}};
const BitName kShade[] = {{GFX8_SHADE_COLORGOURAUDRGB, "D3DPSHADECAPS_COLORGOURAUDRGB"},
                          {GFX8_SHADE_SPECULARGOURAUDRGB, "D3DPSHADECAPS_SPECULARGOURAUDRGB"},
                          {GFX8_SHADE_ALPHAGOURAUDBLEND, "D3DPSHADECAPS_ALPHAGOURAUDBLEND"},
                          {GFX8_SHADE_FOGGOURAUD, "D3DPSHADECAPS_FOGGOURAUD"}};
// POW2 and SQUAREONLY are restrictions, not abilities: when set, they limit the texture sizes the
// device takes. Their lines in the log must not be read as extra features.
const BitName kTexture[] = {{GFX8_TEXCAPS_PERSPECTIVE, "D3DPTEXTURECAPS_PERSPECTIVE"},
                            {GFX8_TEXCAPS_POW2, "D3DPTEXTURECAPS_POW2"},
                            {GFX8_TEXCAPS_ALPHA, "D3DPTEXTURECAPS_ALPHA"},
                            {GFX8_TEXCAPS_SQUAREONLY, "D3DPTEXTURECAPS_SQUAREONLY"},
                            {GFX8_TEXCAPS_PROJECTED, "D3DPTEXTURECAPS_PROJECTED"},
                            {GFX8_TEXCAPS_CUBEMAP, "D3DPTEXTURECAPS_CUBEMAP"},
                            {GFX8_TEXCAPS_MIPMAP, "D3DPTEXTURECAPS_MIPMAP"},
                            {GFX8_TEXCAPS_MIPCUBEMAP, "D3DPTEXTURECAPS_MIPCUBEMAP"}};
// Shared by the words for ordinary and for cube textures. The printed names carry an F after MIN,
// MIP and MAG that the GFX8 constants lack; it belongs to the SDK spelling.
const BitName kFilter[] = {{GFX8_FILTERCAPS_MINPOINT, "D3DPTFILTERCAPS_MINFPOINT"},
                           {GFX8_FILTERCAPS_MINLINEAR, "D3DPTFILTERCAPS_MINFLINEAR"},
                           {GFX8_FILTERCAPS_MINANISOTROPIC, "D3DPTFILTERCAPS_MINFANISOTROPIC"},
                           {GFX8_FILTERCAPS_MIPPOINT, "D3DPTFILTERCAPS_MIPFPOINT"},
                           {GFX8_FILTERCAPS_MIPLINEAR, "D3DPTFILTERCAPS_MIPFLINEAR"},
                           {GFX8_FILTERCAPS_MAGPOINT, "D3DPTFILTERCAPS_MAGFPOINT"},
                           {GFX8_FILTERCAPS_MAGLINEAR, "D3DPTFILTERCAPS_MAGFLINEAR"},
                           {GFX8_FILTERCAPS_MAGANISOTROPIC, "D3DPTFILTERCAPS_MAGFANISOTROPIC"}};
// The shift turns an operation's number into its mask: an operation numbered 4 is looked up as 1
// << 4, which is 16. Using the bare number as the mask would test bit 2 instead.
const BitName kTexOp[] = {{1u << GFX8_TOP_DISABLE, "D3DTEXOPCAPS_DISABLE"},
                          {1u << GFX8_TOP_SELECTARG1, "D3DTEXOPCAPS_SELECTARG1"},
                          {1u << GFX8_TOP_SELECTARG2, "D3DTEXOPCAPS_SELECTARG2"},
                          {1u << GFX8_TOP_MODULATE, "D3DTEXOPCAPS_MODULATE"},
                          {1u << GFX8_TOP_MODULATE2X, "D3DTEXOPCAPS_MODULATE2X"},
                          {1u << GFX8_TOP_MODULATE4X, "D3DTEXOPCAPS_MODULATE4X"},
                          {1u << GFX8_TOP_ADD, "D3DTEXOPCAPS_ADD"},
                          {1u << GFX8_TOP_ADDSIGNED, "D3DTEXOPCAPS_ADDSIGNED"},
                          {1u << GFX8_TOP_ADDSIGNED2X, "D3DTEXOPCAPS_ADDSIGNED2X"},
                          {1u << GFX8_TOP_SUBTRACT, "D3DTEXOPCAPS_SUBTRACT"},
                          {1u << GFX8_TOP_ADDSMOOTH, "D3DTEXOPCAPS_ADDSMOOTH"},
                          {1u << GFX8_TOP_BLENDDIFFUSEALPHA, "D3DTEXOPCAPS_BLENDDIFFUSEALPHA"},
                          {1u << GFX8_TOP_BLENDTEXTUREALPHA, "D3DTEXOPCAPS_BLENDTEXTUREALPHA"},
                          {1u << GFX8_TOP_BLENDFACTORALPHA, "D3DTEXOPCAPS_BLENDFACTORALPHA"},
                          {1u << GFX8_TOP_BLENDCURRENTALPHA, "D3DTEXOPCAPS_BLENDCURRENTALPHA"},
                          {1u << GFX8_TOP_MODULATEALPHA_ADDCOLOR, "D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR"},
                          {1u << GFX8_TOP_MODULATECOLOR_ADDALPHA, "D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA"},
                          {1u << GFX8_TOP_DOTPRODUCT3, "D3DTEXOPCAPS_DOTPRODUCT3"}};

// ---- Internal functions ----------------------------------------------------

// One line "<group>: <name>" per set bit of the word.
template <size_t N>
void dumpGroup(const char* group, uint32_t word, const BitName (&names)[N]) {
  // The array is taken by reference, so N is deduced from the table and a new row is picked up
  // without changing a count. A word of zero logs nothing, not even the group's name.
  for (const BitName& b : names)
    if (word & b.bit) vekLogPrintf(4, "%s: %s\n", group, b.name);
}

// Only reads the record and writes to the log; nothing here influences whether the adapter is
// accepted. The flag words come first, then the numeric limits.
void dumpCaps(const gfx8Caps& c) {
  dumpGroup("DEVCAPS", c.devCaps, kDevCaps);
  dumpGroup("CAPS2", c.caps2, kCaps2);
  dumpGroup("PRIMITIVE2", c.primitiveMiscCaps, kMisc);
  dumpGroup("RASTERCAPS", c.rasterCaps, kRaster);
  // The depth and alpha comparison words share one table, so the same name can appear twice; only
  // the group in front, ZCMPCAPS or ALPHACMPCAPS, tells which word it came from.
  dumpGroup("ZCMPCAPS", c.zCmpCaps, kCmp);
  dumpGroup("ALPHACMPCAPS", c.alphaCmpCaps, kCmp);
  dumpGroup("SRCBLENDCAPS", c.srcBlendCaps, kBlend);
  dumpGroup("DESTBLENDCAPS", c.destBlendCaps, kBlend);
  dumpGroup("SHADECAPS", c.shadeCaps, kShade);
  dumpGroup("TEXTURECAPS", c.textureCaps, kTexture);
  dumpGroup("TFILTERCAPS", c.textureFilterCaps, kFilter);
  dumpGroup("CUBETFILTERCAPS", c.cubeTextureFilterCaps, kFilter);
  dumpGroup("TEXTUREOPCAPS", c.textureOpCaps, kTexOp);
  // The limits are numbers, not masks, so they bypass the tables. The int casts make each argument
  // match %d, because a variadic call does not convert it to the format's type.
  vekLogPrintf(9, "MaxBlendingStages: %d\n", int(c.maxTextureBlendStages));
  vekLogPrintf(9, "MaxAnisotropy: %d\n", int(c.maxAnisotropy));
  vekLogPrintf(9, "MaxPrimitiveCount: %d\n", int(c.maxPrimitiveCount));
  vekLogPrintf(9, "MaxTexHeight: %d\n", int(c.maxTextureHeight));
  vekLogPrintf(9, "MaxTexWidth: %d\n", int(c.maxTextureWidth));
  vekLogPrintf(9, "Checking driver capabilities complete\n");
}

}  // namespace

// ---- Internal functions of the driver --------------------------------------

int _d3d8CheckDeviceCaps(const gfx8Caps* caps) {
  vekLogPrintf(8, "Checking driver capabilities\n");
  // The null test comes first so that devCaps is read only from a real record. A null record and a
  // missing rasterization bit end alike, with the same message and 0. Hardware transform and
  // lighting is not required here; it is merely listed in the dump.
  if (!caps || !(caps->devCaps & GFX8_DEVCAPS_HWRASTERIZATION)) {
    vekLogPrintf(8, "FATAL: Driver has no D3DDEVCAPS_HWRASTERIZATION caps\n");
    return 0;
  }
  vekLogPrintf(8, "Checking driver capabilities complete\n");
  // Runs only once the adapter has qualified, so a rejected one leaves the FATAL line and no
  // capability list. The early return also guarantees that the pointer dereferenced here is not
  // null.
  dumpCaps(*caps);
  return 1;
}
