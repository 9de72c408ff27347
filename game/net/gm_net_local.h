// Internals of the game's network layer and packet server shared between
// the files of game/net/: the game manager's internals (the settings'
// defaults helper, the game mode) and the folder's face.
// Not for other folders: they use game/gm.h or game/net/gm_net.h.
#pragma once

#include "game/gm_local.h"
#include "game/net/gm_net.h"
