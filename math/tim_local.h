// Test entry of the game clock: forget the clock state and pick the path
// (0 decide on the next call, 1 counter, 2 milliseconds).
#pragma once

void _timSelectPath(int path);
