// Writes the seed corpus of the curve fuzzer with the library's own writers:
// text Bezier curves of one and several segments, .acv curves plain and
// rescaled. Usage: seeds_curves <folder>
#include <cstdio>
#include <string>

#include "core/dataio/tio.h"
#include "math/r3d.h"

namespace {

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
  const std::string dir = argv[1];
  bool ok = writeBezier(dir + "/two.spl", 2) && writeBezier(dir + "/six.spl", 6) &&
            writeAcv(dir + "/three.acv", 3, 100.0f) && writeAcv(dir + "/many.acv", 20, 12.0f) &&
            writeAcv(dir + "/rescaled.acv", 5, 400.0f);
  tioTerm(0);
  return ok ? 0 : 1;
}
