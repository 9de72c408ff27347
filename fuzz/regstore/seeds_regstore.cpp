// Writes seed store files for the store fuzzer into argv[1]: files the store
// itself wrote, plus a few hand-edited forms it must tolerate.
#include "platform/win/winpath.h"
#include "platform/win/winregistry.h"
#include "testing/seedfiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string readAll(const std::string& name) {
  std::string out;
  if (FILE* f = winFopen(name.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  std::string corpus = argv[1];
  if (winMkdirs(corpus.c_str()) != 0) return 1;
  std::string home = corpus + "/.store";  // the store writes its own file here
  setenv("DROVAK_CONFIG_HOME", home.c_str(), 1);
  winRegReload();

  std::vector<std::string> seeds;
  const char* shared = "SOFTWARE\\Vekstan Studio\\VEK Shared";
  winRegSetDword(shared, "vekVersion", 0x20000);
  winRegSetText(shared, "ConfigFilesDir", "C:\\Games\\Config");
  seeds.push_back(readAll(winRegFilePath()));
  winRegSetText("SOFTWARE\\Vekstan Studio\\Game\\1.0", "", "odd\r\n%text=[x];#");
  winRegCreateKey("SOFTWARE\\Empty");
  seeds.push_back(readAll(winRegFilePath()));
  seeds.push_back("[a]\r\nx=dword:0xFFFFFFFF\r\ny=dword:4294967296\r\n[b\n=text:%0\n");

  const int written = drovak::testing::writeSeeds(corpus, seeds);
  std::filesystem::remove_all(home);
  return written;
}
