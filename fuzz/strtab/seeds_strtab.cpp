// Writes string tables made by the project's table writer as the seed corpus.
#include "testing/seedfiles.h"
#include "tools/strtab_writer.h"

#include <cstdio>
#include <string>

// Builds two tables from one entry list and a third chunk by chunk, then passes them under fixed
// file names to writeSeeds.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::vector<StrTabEntry> entries = {
      {1, 0, "Drovak"}, {12, 0, "Start race"}, {12, 3, "Start race (3)"}, {40, 0, ""}, {7, 1, "Quit"}};
  StrTabWriter w;
  w.chunk('XTRA', {1, 2, 3});
  w.header(0x20000);
  w.key(0, 0);
  // The literal is split because a hex escape takes every hex digit that follows: joined, it would
  // read as 0xE7A, too large for a char.
  w.language(
      "Fran\xE7"
      "ais");
  w.data({{5, 0, "plain"}});
  const drovak::testing::NamedSeed seeds[] = {
      {"subids.tbl", StrTabWriter::build(0x20000, "English", 0x12345678, 0x9E3779B9, entries)},
      {"nosubids.tbl", StrTabWriter::build(0x10000, "Deutsch", 0xA5, 3, entries)},
      {"extra-chunk.tbl", w.bytes()}};
  return drovak::testing::writeSeeds(argv[1], seeds);
}
