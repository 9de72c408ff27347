// Node sizes and handlers of the built kinds, for modInit's table. A kind
// missing here is registered with the stand-in that keeps its chunks raw.
#include "modeldb/kinds/kind_local.h"
// Surface and space kinds: meshes, textures, materials, volumes, grids.
#include "modeldb/kinds/kind2_local.h"

const _modKINDIMPL* _modKindImpl(uint32_t code) {
  if (const _modKINDIMPL* k = _modKindImpl2(code)) return k;
  struct _ENTRY {
    uint32_t code;
    _modKINDIMPL impl;
  };
  static const _ENTRY kinds[] = {
      {MOD_DESCR, {sizeof(modDESC), _modDescProc}},
      {MOD_FOLDER, {sizeof(modFOLDER), _modFoldProc}},
      {MOD_EMPTY, {sizeof(modEMPTY), _modEmptProc}},
      {MOD_MODEL, {sizeof(modMODEL), _modModlProc}},
      {MOD_INSTANCE, {sizeof(modINSTANCE), _modInstProc}},
      {MOD_MARKER, {sizeof(modMARKER), _modMarkProc}},
      {MOD_DYNAMIC, {sizeof(modDYNAMIC), _modDynmProc}},
      {MOD_LIGHT, {sizeof(modLIGHT), _modLitdProc}},
      {MOD_CAMERA, {sizeof(modCAMERA), _modCamrProc}},
      {MOD_SEQUENCE, {sizeof(modSEQUENCE), _modAseqProc}},
      {MOD_ANIMATION, {sizeof(modANIM), _modAnimProc}},
      {MOD_SPLINE, {sizeof(modSPLINE), _modSplnProc}},
      {MOD_CONSTRAINT, {sizeof(modCONSTRAINT), _modCnstProc}},
      {MOD_SCRIPT, {sizeof(modSCRIPT), _modScriProc}},
      {MOD_SOUND, {sizeof(modSOUND), _modSondProc}},
      {MOD_SNDCHANNEL, {sizeof(modSNDCHANNEL), _modSnchProc}},
  };
  for (const _ENTRY& k : kinds)
    if (k.code == code) return &k.impl;
  return nullptr;
}
