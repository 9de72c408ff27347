// Test helper: the framework's error channel collected while an ErrorChannel
// lives (one at a time), so tests can look for a driver message.
#pragma once

#include <string>
#include <vector>

#include "core/framework/vek.h"

namespace d3d8test {

class ErrorChannel {
 public:
  ErrorChannel() : previous_(vekSetErrorCB(collect)) { current() = this; }
  ~ErrorChannel() {
    vekSetErrorCB(previous_);
    current() = nullptr;
  }
  ErrorChannel(const ErrorChannel&) = delete;
  ErrorChannel& operator=(const ErrorChannel&) = delete;

  bool has(const std::string& text) const {
    for (const std::string& l : lines)
      if (l == text) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  static ErrorChannel*& current() {
    static ErrorChannel* c = nullptr;
    return c;
  }
  static int collect(const char* text) {
    if (current() && text) current()->lines.emplace_back(text);
    return 1;
  }
  vekTEXTCB previous_;
};

}  // namespace d3d8test
