/*
 * Builds a tree of sound channels in memory, with silent sounds standing behind their states, and
 * gives a scene object a message address. Each state becomes a child of its channel, and
 * carSoundStateLoops decides whether it refers to the node's looping or its one-shot sound. The
 * address is made separately and doesn't depend on the tree.
 */
#include "testing/cars/carsounds.h"

#include <cstring>

#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"

namespace drovak::testing {

namespace {

// Flags of the nodes as the sound manager reads them.
constexpr uint32_t SNCH_2D = 0x4, SNCH_REVERB = 0x10;
constexpr uint32_t SOND_LOOP = 0x20, SOND_NO_RESTART = 0x400;

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

int32_t addressProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

}  // namespace

// The order of the motor tests matters: a "car_motor" name containing "_ws" is settled before "_2"
// is looked for, and the general motor rule takes what remains. Unknown names never loop.
bool carSoundStateLoops(const std::string& node, int32_t state) {
  if (node == "carAI_motor") return true;
  if (node == "carAI_Surfaces") return state == 3;
  if (node == "car_Surfaces")
    for (int32_t rolling : {0, 1, 2, 3, 4, 9, 15, 16})
      if (state == rolling) return true;
  if (node == "car_CDT&Boost") return state == 3 || state == 4;
  if (startsWith(node, "car_motor") && node.find("_ws") != std::string::npos) return state == 1;
  if (startsWith(node, "car_motor") && node.find("_2") != std::string::npos) return true;
  if (startsWith(node, "car_motor")) return state != 0 && state != 3 && state != 5;
  return false;
}

modOBJECT* carSoundRoot(SoundRig& sounds, const std::string& oddNode, int32_t oddStates) {
  modOBJECT* root = modCreate(MOD_EMPTY);
  if (!root) return nullptr;
  modSetName(root, "car sounds");
  for (const carSOUND_NODE& n : CAR_SOUND_NODES) {
    const std::string name = n.name;
    const int32_t states = name == oddNode ? oddStates : n.states;
    // A negative count leaves the node out entirely, while 0 still makes its sounds and a channel
    // without states.
    if (states < 0) continue;
    const std::string once = name + "_once", loop = name + "_loop";
    // Both sounds are made before the channel, so a failure here leaves no unattached channel
    // behind, only the root to destroy.
    if (!sounds.addSound(once, kOnceMs) || !sounds.addSound(loop, kLoopMs)) {
      modDestroy(root);
      return nullptr;
    }
    modOBJECT* ch = modCreate(MOD_SNDCHANNEL);
    modSetName(ch, n.name);
    // A player's channels play without distance; other cars' are placed.
    ch->exState = startsWith(name, "carAI_") ? 0 : SNCH_2D | (startsWith(name, "car_motor") ? SNCH_REVERB : 0);
    auto* c = reinterpret_cast<modSNDCHANNEL*>(ch);
    c->valueA = 30.0f;  // far
    c->valueB = 1.0f;   // near
    modAttach(ch, root);
    for (int32_t i = 0; i < states; ++i) {
      const bool loops = carSoundStateLoops(name, i);
      modOBJECT* s = modCreate(MOD_SOUND);
      // State 3 of carAI_Surfaces, for example, refers to "carAI_Surfaces_loop", its state 2 to
      // "carAI_Surfaces_once".
      modSetName(s, (loops ? loop : once).c_str());
      s->exState = loops ? SOND_LOOP | SOND_NO_RESTART : 0;
      modAttach(s, ch);
    }
  }
  return root;
}

gmpADDRESS* carSoundAddress(scnINSTANCE* object, int32_t player) {
  gmpADDRESS* a = gmpCreateAddressParam(CAR_CLASS_ID, object->number, GMPA_INSTANCE, addressProc,
                                        reinterpret_cast<vekPtrInt>(object), 0, 50);
  if (!a) return nullptr;
  object->address = a;
  // The focus codes of the players are consecutive, so player 1 takes GM_FOCUS_PLAYER_CAR + 1; a
  // negative player takes none.
  if (player >= 0 && !gmpSetFocus(a, GM_FOCUS_PLAYER_CAR + player, 0)) return nullptr;
  return a;
}

}  // namespace drovak::testing
