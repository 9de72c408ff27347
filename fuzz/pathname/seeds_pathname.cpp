// Writes the seed names of the path fuzzer, one file a name, into argv[1].
#include "platform/win/winpath.h"
#include "testing/seedfiles.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const char* names[] = {
      "data\\models\\car.qv",
      "DATA/MODELS/CAR.QV",
      "Data\\\\Models//Car.QV\\",
      "ab",
      "Ab",
      "data2\\sub\\new.txt",
      "missing\\deeper\\x",
      ".\\data\\.\\README.txt",
      "...\\a..b",
      "..\\outside",
      "data\\..\\..\\x",
      "/etc/passwd",
      "\\root",
      "c:\\windows",
      "C:relative",
      "",
  };
  if (winMkdirs(argv[1]) != 0) return 1;
  return drovak::testing::writeSeeds(argv[1], names);
}
