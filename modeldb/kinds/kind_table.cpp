// Node sizes and handlers of the built kinds, for modInit's table. A kind
// missing here is registered with the stand-in that keeps its chunks raw.
#include "modeldb/kinds/kind_local.h"
// Surface and space kinds: meshes, textures, materials, volumes, grids.
#include "modeldb/kinds/kind2_local.h"

// Finds the node size and message handler for a kind code, as a pointer to a static record that
// stays valid and must not be freed. The result is null when neither _modKindImpl2 nor the switch
// knows the code, so callers have to test it.
const _modKINDIMPL* _modKindImpl(uint32_t code) {
  // Size and handler belong together: a handler casts the modOBJECT to its kind's struct, as
  // _modSondProc does with modSOUND, so a smaller size here would let it write past the node.
  static const _modKINDIMPL desc{sizeof(modDESC), _modDescProc};
  static const _modKINDIMPL fold{sizeof(modFOLDER), _modFoldProc};
  static const _modKINDIMPL empt{sizeof(modEMPTY), _modEmptProc};
  static const _modKINDIMPL modl{sizeof(modMODEL), _modModlProc};
  static const _modKINDIMPL inst{sizeof(modINSTANCE), _modInstProc};
  static const _modKINDIMPL mark{sizeof(modMARKER), _modMarkProc};
  static const _modKINDIMPL dynm{sizeof(modDYNAMIC), _modDynmProc};
  static const _modKINDIMPL litd{sizeof(modLIGHT), _modLitdProc};
  static const _modKINDIMPL camr{sizeof(modCAMERA), _modCamrProc};
  static const _modKINDIMPL aseq{sizeof(modSEQUENCE), _modAseqProc};
  static const _modKINDIMPL anim{sizeof(modANIM), _modAnimProc};
  static const _modKINDIMPL spln{sizeof(modSPLINE), _modSplnProc};
  static const _modKINDIMPL cnst{sizeof(modCONSTRAINT), _modCnstProc};
  static const _modKINDIMPL scri{sizeof(modSCRIPT), _modScriProc};
  static const _modKINDIMPL sond{sizeof(modSOUND), _modSondProc};
  static const _modKINDIMPL snch{sizeof(modSNDCHANNEL), _modSnchProc};
  // This lookup comes first, so its record would win if a code were present in both places.
  if (const _modKINDIMPL* k = _modKindImpl2(code)) return k;
  switch (code) {
    case MOD_DESCR: return &desc;
    case MOD_FOLDER: return &fold;
    case MOD_EMPTY: return &empt;
    case MOD_MODEL: return &modl;
    case MOD_INSTANCE: return &inst;
    case MOD_MARKER: return &mark;
    case MOD_DYNAMIC: return &dynm;
    case MOD_LIGHT: return &litd;
    case MOD_CAMERA: return &camr;
    case MOD_SEQUENCE: return &aseq;
    case MOD_ANIMATION: return &anim;
    case MOD_SPLINE: return &spln;
    case MOD_CONSTRAINT: return &cnst;
    case MOD_SCRIPT: return &scri;
    case MOD_SOUND: return &sond;
    case MOD_SNDCHANNEL: return &snch;
    default: return nullptr;
  }
}
