// A fresh scratch folder per test under the program's scratch folder
// (testing/scratch.h), and whole-file helpers over it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/scratch.h"

inline std::string winTestScratch(const std::string& sub) { return drovak::testing::freshScratchDir(sub); }

inline void winTestWrite(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string winTestRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
