#include <gtest/gtest.h>
#include "services/input/inp.h"
TEST(InputDeviceManager, Placeholder) {}
