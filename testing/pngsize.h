// Test helper: the size a PNG file's header states, for tests of programs
// that save frames as PNG (the signature and IHDR's width and height).
// Depends on nothing of the project. Errors: {0, 0} for a file that cannot be
// read or is no PNG. Ownership: none. Threads: any.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace drovak::testing {

std::pair<uint32_t, uint32_t> pngSize(const std::string& path);

}  // namespace drovak::testing
