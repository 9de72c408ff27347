// Program entry of the game. The game manager is not built yet: the program
// starts and stops the framework and says so.
#include "core/framework/vek.h"

#include <cstdio>

int main() {
  if (!vekInit("Drovak")) return 1;
  std::printf("drovak: framework started and stopped; the game itself is not built yet.\n");
  vekTerm();
  return 0;
}
