// Shared by the text fuzzers and their seed writers: writes a text through the
// text writer into a file, an optional leading byte first.
#pragma once

#include <cstdio>
#include <string>

#include "core/dataio/text/tiotext.h"

inline bool writeTextFile(const std::string& file, const char* text, int leadByte = -1) {
  tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE);
  if (!w) return false;
  if (leadByte >= 0) tiohbWriteByte(w, leadByte);
  tiohPuts(w, "%s", text);
  bool ok = tiohMemFlushFile(w, file.c_str(), 0) == 1;
  tiohTermHandle(w);
  if (!ok) std::fprintf(stderr, "cannot write %s\n", file.c_str());
  return ok;
}

// "<folder>/seed-<n>".
inline bool writeTextSeed(const std::string& folder, int index, const char* text, int leadByte = -1) {
  return writeTextFile(folder + "/seed-" + std::to_string(index), text, leadByte);
}

// The include files that lie beside the text fuzzer's "main.txt": definitions
// with a conditional left open at their end, and a file that includes them and
// closes a conditional it did not open. ("main.txt" includes itself already;
// each file opened costs a read-ahead buffer, so no more self-inclusion here.)
constexpr const char* kIncludeDefs = "inc/defs.txt";
constexpr const char* kIncludeDeep = "inc/deep.txt";
inline bool writeIncludeFiles(const std::string& folder) {
  return writeTextFile(folder + "/" + kIncludeDefs,
                       "#define DEFS 2\n#define NAME \"defs\"\n#if DEFS > 1\ninside 1\n#else\n") &&
         writeTextFile(folder + "/" + kIncludeDeep, "deep\n#include \"defs.txt\"\n#ifndef DEFS\n#endif\n#endif\n");
}
