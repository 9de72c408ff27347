// The cars: class '$CAR' and its record, the tuning tables shared by all cars,
// the racer set-up record, the upgrade parts of the models, the car draw, the
// state queries and the placeholder class 'CARD', each in its face: the
// numbers and the set-up (car_types.h), the tuning (car_tuning.h), the parts
// (car_parts.h), the record (car_record.h), the physics (car_phys.h), the
// sounds (car_sound.h), the class (car_class.h), the network messages
// (car_netcodec.h) and the network synchronisation (car_net.h). Include the
// narrow face where one is enough.
// Depends on the faces above, each naming its own dependencies.
// Errors, ownership, threads: as each face states.
#pragma once

#include "cars/car_class.h"
#include "cars/car_net.h"
#include "cars/car_netcodec.h"
#include "cars/car_parts.h"
#include "cars/car_phys.h"
#include "cars/car_record.h"
#include "cars/car_sound.h"
#include "cars/car_tuning.h"
#include "cars/car_types.h"
#include "core/messages/gmp.h"
#include "engine/cdt/cdt.h"
#include "game/gm_messages.h"
#include "math/dynamics/r3ddyn.h"
#include "math/r3d.h"

#include <cstddef>
#include <cstdint>
