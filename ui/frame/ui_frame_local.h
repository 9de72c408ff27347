// Internals of the menu frame, shared by its files only.
#pragma once

// The sweeps' textures by name, on every screen start; one missing is
// logged at the screen's first draw only.
void _gmrFindSweepTextures();
