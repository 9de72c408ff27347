#include "modeldb/proc/modp.h"
#include "modeldb/tests/qvtest.h"
