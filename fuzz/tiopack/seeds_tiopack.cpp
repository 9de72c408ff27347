// Writes the seed corpus of the pack fuzzer into argv[1] with the pack writer:
// plain and scrambled entries, nested names, an empty pack.
#include <string>

#include "core/dataio/files/tiofiles.h"
#include "testing/seedfiles.h"

namespace {

bool write(const std::string& path, const char* password, int files) {
  tioPACK* p = tioPackInitFile(path.c_str(), password, "seed pack");
  if (!p) return false;
  for (int i = 0; i < files; ++i)
    tioPackAddFile(p, (std::string(i % 2 ? "dir\\sub\\file" : "file") + std::to_string(i) + ".txt").c_str(),
                   i % 3 ? 0 : TIO_PACK_SCRAMBLED);
  tioPackStoreHeader(p);
  for (int i = 0; i < files; ++i) {
    std::string data = "content of file " + std::to_string(i);
    tioPackStoreFile(p, i, data.data(), static_cast<int>(data.size()));
  }
  return tioPackCloseFile(p) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || tioInit() != 1) return 1;
  const drovak::testing::SeedWriter seeds[] = {[](const std::string& f) { return write(f, nullptr, 3); },
                                               [](const std::string& f) { return write(f, "Password", 5); },
                                               [](const std::string& f) { return write(f, nullptr, 0); }};
  const int rc = drovak::testing::writeSeeds(argv[1], seeds);
  tioTerm(0);
  return rc;
}
