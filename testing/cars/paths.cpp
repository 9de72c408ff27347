/*
 * Turns lists of points into car paths for tests and can write them to a file. buildPath() derives
 * heading and momentum from the gap between neighbouring points, and writePathFile() wraps it: it
 * builds a temporary path, hands it to the cars' writer and frees it whether or not the write
 * succeeded.
 */
#include "testing/cars/paths.h"

#include "math/r3dvalue.h"

using namespace r3dval;

namespace drovak::testing {

void buildPath(carPATH* path, const std::vector<r3dV>& positions, float step, float t0, uint32_t control) {
  const int32_t n = int32_t(positions.size());
  carPathAlloc(path, n, 0);
  r3dV heading = V(0, 0, 1);
  for (int32_t i = 0; i < n; i++) {
    carPATH_REC& r = path->samples[i];
    r.time = t0 + float(i) * step;
    r.control = control;
    const r3dV p = positions[size_t(i)];
    r3dV move = i + 1 < n ? sub(positions[size_t(i) + 1], p) : V(0, 0, 0);
    r3dV d = V(move.x, 0, move.z);
    // A move with no horizontal part, like the last sample's, keeps the previous heading; before
    // the first real move that is +z.
    if (r3dVNormalize(&d)) heading = d;
    // The car's frame: x side, y up, z forward.
    r3dM m = identity();
    setRow(m, 0, cross(V(0, 1, 0), heading));
    setRow(m, 1, V(0, 1, 0));
    setRow(m, 2, heading);
    r3dQ q;
    r3dMToQuat(&m, &q);
    // The step must not be zero; points 0.1 apart at step 0.02 give 5.
    const r3dV momentum = mul(move, 1.0f / step);
    const float values[10] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z, momentum.x, momentum.y, momentum.z};
    for (int32_t k = 0; k < 10; k++) r.state.v[carSV_POS + k] = values[k];
  }
  path->count = n;
}

std::vector<r3dV> straightLine(const r3dV& start, int32_t n, float spacing) {
  std::vector<r3dV> points;
  for (int32_t i = 0; i < n; i++) points.push_back(add(start, V(0, 0, spacing * float(i))));
  return points;
}

bool writePathFile(const std::string& name, const std::vector<r3dV>& positions, const carPATH_FILE& file) {
  carPATH path{};
  buildPath(&path, positions);
  const bool ok = carPathWriteFile(name.c_str(), &path, &file) == 1;
  carPathFree(&path);
  return ok;
}

}  // namespace drovak::testing
