#include "modeldb/proc/proc_local.h"
