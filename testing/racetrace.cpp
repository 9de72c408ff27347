// The race's words: placement and car state hashed byte by byte, the
// generator's state, and the trace's text lines.
// Depends on the race's racer list, the cars' state and the math library's
// generator.
#include "testing/racetrace.h"

#include <cinttypes>
#include <fstream>
#include <sstream>

#include "cars/car.h"
#include "math/r3d.h"
#include "race/race.h"

namespace drovak::testing {

namespace {

// FNV-1a with the basis the cars' state hashes start from.
constexpr uint64_t kBasis = 1469598103934665603ull;
constexpr uint64_t kPrime = 1099511628211ull;

void mix(uint64_t* h, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) *h = (*h ^ b[i]) * kPrime;
}

std::vector<uint64_t> racerStateHashes() {
  std::vector<uint64_t> out;
  for (int32_t i = 0; i < raceGetRacerCount(); ++i) {
    const carSETUP* s = raceGetRacer(i);
    uint64_t h = 0;
    if (s && s->gameObject) {
      h = kBasis;
      mix(&h, &s->gameObject->placement, sizeof s->gameObject->placement);
      if (const carCAR_DATA* car = carOf(s->gameObject)) {
        carSTATE_VEC state;
        carGetState(car, &state);
        mix(&h, state.v, sizeof state.v);
      }
    }
    out.push_back(h);
  }
  return out;
}

}  // namespace

RaceTraceFrame raceTraceFrame(int32_t frame) { return {frame, r3dRandState(), racerStateHashes()}; }

void writeRaceTraceLine(std::FILE* out, const RaceTraceFrame& frame) {
  std::fprintf(out, "%d %08" PRIx32, static_cast<int>(frame.frame), frame.random);
  for (uint64_t w : frame.racers) std::fprintf(out, " %016" PRIx64, w);
  std::fputc('\n', out);
}

bool readRaceTrace(const std::string& path, std::vector<RaceTraceFrame>* frames) {
  frames->clear();
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    RaceTraceFrame f;
    if (!(words >> f.frame >> std::hex >> f.random)) return false;
    uint64_t w = 0;
    while (words >> std::hex >> w) f.racers.push_back(w);
    if (!words.eof()) return false;
    frames->push_back(std::move(f));
  }
  return true;
}

}  // namespace drovak::testing
