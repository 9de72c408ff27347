// Layout of short texts that change every frame (clocks, gaps, speeds) in a
// font of 96 glyphs built in code, by fontLayoutText. Beside it, as the
// baseline in the same run, the same texts ended by a line break: laid out
// line by line, as every text was before one-line texts had a layout of their
// own, into the same quads (the empty second line lays out nothing and the
// texts hang from the rectangle's top). The figure is one text's layout.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "engine/font/font.h"
#include "engine/txm/txm.h"
#include "modeldb/pictures/pxa.h"
#include "testing/fontpage.h"
#include "testing/framework.h"

namespace {

constexpr int32_t kCell = 16;
constexpr uint32_t kPageW = 256, kPageH = 128;  // 16 x 8 cells
constexpr int32_t kGlyphs = 96;                 // the printable characters from the blank on

// Texts of the kinds a race screen lays out each frame.
const char* const kTexts[] = {"0:12.34", "-0:05.95", "+1:02.17", "3/3", "142", "--- ", "1:59.99", "-0:00.04"};
const char* const kTextsBroken[] = {"0:12.34\n", "-0:05.95\n", "+1:02.17\n", "3/3\n",
                                    "142\n",     "--- \n",     "1:59.99\n",  "-0:00.04\n"};

struct Page {
  fontFONT* font = nullptr;
  txmTEXTURE* texture = nullptr;
};

// A font whose glyph c is inked over a width that varies with c.
Page makePage() {
  std::vector<drovak::testing::FontInk> ink;
  std::string chars;
  for (int32_t i = 0; i < kGlyphs; ++i) {
    chars += static_cast<char>(' ' + i);
    ink.push_back({i, 1 + i % 3, 8 + i % 7});
  }
  pxaPICTURE* picture = drovak::testing::makeFontPage(kPageW, kPageH, kCell, kCell, ink);
  const txmCREATE create{"benchpage", 0, TXM_CF_NEW_SLOT};
  Page p;
  p.texture = txmCreateTexture(&create);
  if (!picture || !p.texture || txmSetTextureImage(p.texture, picture, 1) != 1) std::abort();
  p.font = fontCreate(0, "bench", 1, 0, 2, 5, kCell, kCell, 3, 3, 1, 1, 12, 14);
  if (!p.font || fontLoadPage(p.font, "benchpage", chars.c_str(), 1) != 1) std::abort();
  return p;
}

Page& page() {
  static Page p = makePage();
  return p;
}

void layoutTexts(benchmark::State& state, const char* const* texts, size_t count) {
  const fontFONT* font = page().font;
  const fontRECT rect{100, 20, 700, 80};
  static fontGLYPHQUAD quads[FONT_DRAW_QUADS];
  size_t i = 0;
  int64_t laid = 0;
  for (auto _ : state) {
    int32_t n = 0;
    fontLayoutText(font, texts[i++ % count], &rect, FONT_CENTER | FONT_PROPORTIONAL, 0xFFFFFFFFu, 0, nullptr,
                   quads, FONT_DRAW_QUADS, &n, 0, 0);
    laid += n;
    benchmark::DoNotOptimize(quads);
  }
  state.counters["quads_per_text"] = static_cast<double>(laid) / static_cast<double>(state.iterations());
}

void BM_LayoutShortTexts(benchmark::State& state) { layoutTexts(state, kTexts, std::size(kTexts)); }
void BM_LayoutShortTextsLineByLine(benchmark::State& state) {
  layoutTexts(state, kTextsBroken, std::size(kTextsBroken));
}

BENCHMARK(BM_LayoutShortTextsLineByLine);
BENCHMARK(BM_LayoutShortTexts);

}  // namespace

// The framework stays up for the process's life, as the fuzzers keep it.
int main(int argc, char** argv) {
  using drovak::testing::Channels;
  if (!drovak::testing::startFuzzing(
          {.parts = drovak::testing::Parts::kData, .reports = Channels::kVekErrors | Channels::kVekWarnings}) ||
      txmInit(nullptr, 8) != 1)
    return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
