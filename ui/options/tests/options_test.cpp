#include <gtest/gtest.h>

#include "ui/options/ui_options.h"

TEST(OptionsPlain, CockpitBlink) { EXPECT_FLOAT_EQ(gmrOptCockpitBlink(0.0f), 0.1f); }
