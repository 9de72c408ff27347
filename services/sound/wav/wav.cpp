#include "services/sound/wav/wav.h"
