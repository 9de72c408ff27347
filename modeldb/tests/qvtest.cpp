#include "modeldb/tests/qvtest.h"
