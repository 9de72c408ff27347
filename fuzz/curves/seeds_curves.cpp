// Writes the seed corpus of the curve fuzzer with the library's own writers:
// text Bezier curves of one and several segments, .acv curves plain and
// rescaled. Usage: seeds_curves <folder>
#include <cstdio>
#include <string>

#include "core/dataio/tio.h"
#include "math/r3d.h"
#include "testing/seedfiles.h"

namespace {

// Keys stand one apart in x, so they rise as a curve's keys must, and handles 0.3 to either side
// stay inside their segments. The y values jump about: six keys give 0, 2, 4, 1, 3, 0.
bool writeBezier(const std::string& name, int keys) {
  r3dSpline* s = r3dSplCreate(R3D_SPL_BEZIER2, 2, 5);
  for (int i = 0; i < keys; ++i) {
    r3dSPLKEYB2 k{};
    k.x = static_cast<float>(i);
    k.y = static_cast<float>((i * 7) % 5);
    k.in[0] = k.x - 0.3f;
    k.in[1] = k.y + 0.2f;
    k.out[0] = k.x + 0.3f;
    k.out[1] = k.y - 0.2f;
    r3dSplInsertKey(s, i, &k);
  }
  const bool ok = r3dSplExportTxt(s, name.c_str()) == 1;
  r3dSplDestroy(s);
  return ok;
}

// Values wrap at 256, so key 7 gets 259 % 256 = 3. Of the scales used below only 400 takes x past
// 255, with key 4 at 1600.
bool writeAcv(const std::string& name, int keys, float scale) {
  r3dSpline* s = r3dSplCreate(R3D_SPL_POLY, 0, 0);
  for (int i = 0; i < keys; ++i) {
    const r3dSPLKEY k{0, static_cast<float>(i) * scale, static_cast<float>((i * 37) % 256)};
    r3dSplInsertKey(s, i, &k);
  }
  const bool ok = r3dSplExportACV(s, name.c_str()) == 1;
  r3dSplDestroy(s);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seeds_curves <folder>\n");
    return 2;
  }
  if (tioInit() != 1) return 1;
  const drovak::testing::NamedSeed seeds[] = {
      {"two.spl", [](const std::string& f) { return writeBezier(f, 2); }},
      {"six.spl", [](const std::string& f) { return writeBezier(f, 6); }},
      {"three.acv", [](const std::string& f) { return writeAcv(f, 3, 100.0f); }},
      {"many.acv", [](const std::string& f) { return writeAcv(f, 20, 12.0f); }},
      {"rescaled.acv", [](const std::string& f) { return writeAcv(f, 5, 400.0f); }}};
  // The array only holds the lambdas; the curves are written while writeSeeds runs, so tioTerm has
  // to come after it.
  const int rc = drovak::testing::writeSeeds(argv[1], seeds);
  tioTerm(0);
  return rc;
}
