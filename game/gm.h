// The game manager's face: the life of the game process (start-up, main
// loop, shutdown), its configuration, settings, prototypes, maps, objects,
// level, players, race interface, input and network, each in the face of its
// folder, with the game's messages, the tables of calls up and the network
// table.
// Include the narrow face where one is enough.
// Depends on the faces below, each naming its own dependencies.
// Errors, ownership, threads: as each face states.
#pragma once

#include "game/config/gm_config.h"
#include "game/gamedata.h"
#include "game/gm_messages.h"
#include "game/gm_nettable.h"
#include "game/gm_tables.h"
#include "game/gm_types.h"
#include "game/input/gm_input.h"
#include "game/level/gm_level.h"
#include "game/map/gm_map.h"
#include "game/net/gm_net.h"
#include "game/objects/gm_objects.h"
#include "game/player/gm_player.h"
#include "game/proto/gm_proto.h"
#include "game/raceui/gm_raceui.h"
#include "game/settings/gm_settings.h"
#include "game/sound/gm_cdaudio.h"
#include "game/sound/gm_music.h"
#include "game/sound/gm_sound.h"
#include "game/start/gm_start.h"
