// Shared by the text fuzzers and their seed writers: a text as the text writer
// writes it, an optional leading byte first; the include files beside the text
// fuzzer's "main.txt".
#pragma once

#include <cstdio>
#include <string>

#include "core/dataio/text/tiotext.h"
#include "platform/win/winpath.h"

// The bytes the text writer makes of the text ("" when it cannot start).
inline std::string textBytes(const char* text, int leadByte = -1) {
  tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE);
  if (!w) return "";
  if (leadByte >= 0) tiohbWriteByte(w, leadByte);
  tiohPuts(w, "%s", text);
  const std::string bytes(static_cast<const char*>(tiohGetMemoryPtr(w)), static_cast<size_t>(tiohGetFileSize(w)));
  tiohTermHandle(w);
  return bytes;
}

inline bool writeTextFile(const std::string& file, const char* text) {
  const std::string bytes = textBytes(text);
  const bool ok = winWriteFileAtomic(file.c_str(), bytes.data(), bytes.size());
  if (!ok) std::fprintf(stderr, "cannot write %s\n", file.c_str());
  return ok;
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
