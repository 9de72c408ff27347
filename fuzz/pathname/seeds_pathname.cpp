// Writes the seed names of the path fuzzer, one file a name, into argv[1].
#include "platform/win/winpath.h"

#include <cstdio>
#include <cstring>
#include <string>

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
  int index = 0;
  for (const char* name : names) {
    std::string file = std::string(argv[1]) + "/seed-" + std::to_string(index++);
    if (!winWriteFileAtomic(file.c_str(), name, std::strlen(name))) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
