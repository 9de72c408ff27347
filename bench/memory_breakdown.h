// Where a game process's resident memory goes, for the benchmarks that run
// the game: the files mapped (the program with the game's library, the
// graphics driver's libraries, the others) and the anonymous memory, and of
// that the heap in use: the CPU copies the graphics device keeps of texture
// images and of vertex and index buffers, the sound buffers' bytes (the
// buffers' own and OpenAL's), and the rest (the game's own heaps and the
// driver's objects: textures and buffers handed to GL, compiled shaders, the
// frame's bins). Read from /proc/self/smaps, mallinfo2 and the devices' test
// faces.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gfx8/gfx8_testface.h"
#include "platform/sound8/sound8_testface.h"

namespace drovak::bench {

struct MemoryBreakdown {
  // Resident kilobytes by where they are mapped from.
  uint64_t programKb = 0, driverKb = 0, librariesKb = 0, otherFilesKb = 0, anonymousKb = 0;
  // Bytes of the heap in use and what is known of them.
  uint64_t heapInUse = 0, textureCopies = 0, bufferCopies = 0, soundHeld = 0, soundInAl = 0;

  uint64_t residentKb() const { return programKb + driverKb + librariesKb + otherFilesKb + anonymousKb; }

  static MemoryBreakdown now() {
    MemoryBreakdown m;
    std::ifstream smaps("/proc/self/smaps");
    std::string line, path, exe;
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) exe.assign(buffer, size_t(n));
    while (std::getline(smaps, line)) {
      // A mapping's header: address range, permissions, offset, device, inode, path.
      if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
        std::istringstream in(line);
        std::string range, perms, offset, dev, inode;
        in >> range >> perms >> offset >> dev >> inode;
        std::getline(in, path);
        path.erase(0, path.find_first_not_of(' '));
        continue;
      }
      if (line.rfind("Rss:", 0) != 0) continue;
      const uint64_t kb = std::stoull(line.substr(4));
      if (path.empty() || path[0] == '[') m.anonymousKb += kb;
      else if (path == exe || path.find("libVEKGame20") != std::string::npos) m.programKb += kb;
      else if (path.find("_dri.so") != std::string::npos || path.find("libLLVM") != std::string::npos ||
               path.find("libgallium") != std::string::npos || path.find("libglapi") != std::string::npos)
        m.driverKb += kb;
      else if (path.find(".so") != std::string::npos) m.librariesKb += kb;
      else m.otherFilesKb += kb;
    }
    const struct mallinfo2 heap = mallinfo2();
    m.heapInUse = heap.uordblks + heap.hblkhd;
    _gfx8CpuCopyBytes(&m.textureCopies, &m.bufferCopies);
    _sd8BufferBytes(&m.soundHeld, &m.soundInAl);
    return m;
  }

  void print(const char* what) const {
    auto mb = [](uint64_t bytes) { return double(bytes) / 1048576.0; };
    const uint64_t known = textureCopies + bufferCopies + soundHeld + soundInAl;
    std::printf(
        "%s: resident %.1f MB = program and game library %.1f + graphics driver's libraries (Mesa, LLVM) %.1f + "
        "other libraries %.1f + other files %.1f + anonymous %.1f; of the anonymous, heap in use %.1f MB = "
        "textures' CPU copies %.1f + meshes' CPU copies %.1f + sounds %.1f (their own) and %.1f (OpenAL's) + "
        "the game's own heaps and the driver's objects %.1f\n",
        what, mb(residentKb() * 1024), mb(programKb * 1024), mb(driverKb * 1024), mb(librariesKb * 1024),
        mb(otherFilesKb * 1024), mb(anonymousKb * 1024), mb(heapInUse), mb(textureCopies), mb(bufferCopies),
        mb(soundHeld), mb(soundInAl), mb(heapInUse > known ? heapInUse - known : 0));
    std::fflush(stdout);  // a child process ends without flushing
  }
};

}  // namespace drovak::bench
