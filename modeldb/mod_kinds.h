// Kind data of the model database's registered kinds: the record each kind's
// nodes carry behind the node header (and the transform block of MODK_TRS
// kinds). Included by mod.h; depends on nothing beyond it.
// Errors, ownership, threads: as mod.h; strings and arrays a record points to
// belong to the node and go with MOD_MSG_FREE.
#pragma once

// 'SPLN': the channel it drives and its runtime spline (owned).
struct modSPLINE {
  modOBJECT obj;
  uint32_t channel;  // 'TRNX', 'ROTY', ...
  r3dSpline* spline;
};
