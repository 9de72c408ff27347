// Shared by the seed writers of the text fuzzers: writes each text through the
// text writer into "<folder>/seed-<n>", an optional leading byte first.
#pragma once

#include <cstdio>
#include <string>

#include "core/dataio/text/tiotext.h"

inline bool writeTextSeed(const std::string& folder, int index, const char* text, int leadByte = -1) {
  tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE);
  if (!w) return false;
  if (leadByte >= 0) tiohbWriteByte(w, leadByte);
  tiohPuts(w, "%s", text);
  std::string file = folder + "/seed-" + std::to_string(index);
  bool ok = tiohMemFlushFile(w, file.c_str(), 0) == 1;
  tiohTermHandle(w);
  if (!ok) std::fprintf(stderr, "cannot write %s\n", file.c_str());
  return ok;
}
