// fuzz_seeds TARGET DIR: writes a few well-formed inputs for a fuzz target into DIR, built
// with the same fixtures as the unit tests. A target it does not know gets none.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "formats/FormatFixtures.h"

using namespace fixtures;

namespace {

std::vector<TBytes> DiscSeeds() {
  TBytes aPlain = MakeDFSSide(800, 1024);
  SetDFSTitle(aPlain, "FUZZ-DISC");
  SetDFSBoot(aPlain, 3);
  AddDFSFile(aPlain, {.strName = "!BOOT", .intLoad = 0x1900, .intExec = 0x801F, .intLength = 0x120, .intSector = 2});
  AddDFSFile(aPlain, {.strName = "GAME",
                      .chDir = 'G',
                      .lLocked = true,
                      .intLength = 0x1ABCD,
                      .intSector = 0x105,
                      .intLoadHigh = 3,
                      .intExecHigh = 2});
  TBytes aWatford = MakeDFSSide(400, 1024);
  MarkWatford(aWatford);
  for (int i = 0; i < 33; ++i)
    AddDFSFile(aWatford,
               {.strName = "F" + std::to_string(i), .intLength = 256, .intSector = static_cast<std::uint16_t>(4 + i)});
  TBytes aSides;
  for (int i = 0; i < 3; ++i) {
    TBytes aSide = MakeDFSSide(4);
    AddDFSFile(aSide, {.strName = "S", .intLength = 256, .intSector = 3});
    aSides = Concat({aSides, aSide});
  }
  aSides.resize(aSides.size() + 1100);
  return {aPlain, aWatford, aSides, MakeDFSSide(2, 300)};
}

std::vector<TBytes> TapeSeeds() {
  const TBytes aA0 = MakeTapeBlock("ALPHA", 0xFFFF1900, 0xFFFF801F, 0, DataOf(64, 1), 0x00);
  const TBytes aA1 = MakeTapeBlock("ALPHA", 0xFFFF1900, 0xFFFF801F, 1, DataOf(17, 2), 0x80);
  const TBytes aB0 = MakeTapeBlock("TENLETTERS", 0x3000, 0x3100, 0, DataOf(40, 3), 0x81);
  const TBytes aPlain = Concat({aA0, aA1, aB0});
  const TBytes aContainer = Concat(
      {UEFHeader(), Chunk(0x0000, TextBody("seed")), Chunk(0x0009, TextBody("title")), Chunk(0x0110, {0xDC, 0x05}),
       Chunk(0x0100, {0xAA}), Chunk(0x0100, aA0), Chunk(0x0112, {0x10, 0x00}), Chunk(0x0102, ExplicitBitsBody(aA1, 2)),
       Chunk(0x0111, {0xDC, 0x05, 0x58, 0x02}), Chunk(0x0104, DefinedFormatBody(8, 'E', 1, aB0)),
       Chunk(0x0104, DefinedFormatBody(7, 'O', 2, {1, 2, 3})), TBytes(6, 0)});
  return {aPlain, aContainer, Concat({UEFHeader(), Chunk(0x0100, aPlain)})};
}

// card_ops: patches of the header and catalogue, settings, then changes (see CardOpsFuzz.cpp).
std::vector<TBytes> CardOpsSeeds() {
  const TBytes aChanges = {7,                                 // settings
                           0, 1, 1, 30, 3,    2,    1,  0,    // add a disc
                           1, 2, 5, 0,  0x10, 0x20,           // new content for an entry by name
                           3, 4, 4, 1,  9,                    // rename, into Deleted objects, flush
                           7, 1, 0, 3,  8,    0,    1,  2,    // squash two, expand two
                           2, 5, 9, 0,  0x40, 0x01,           // new content for an entry
                           5, 2, 6, 11, 10,   1,    12, 0};   // delete, purge, reload, settings, format
  const TBytes aMoved = {1, 2, 1, 0x10, 0x00};                // the second entry moved up by 16 x 256 bytes
  const TBytes aLong = {1, 1, 0, 1, 0xF0, 0xFF, 0xFF, 0x7F};  // the first entry's size past the card
  const TBytes aCount = {1, 0, 16, 0, 3, 0xFF, 0xFF, 0, 0};   // the header's entry count
  // An expand, then adds that sort last until the card is nearly full: the adds
  // must leave room for the journal that the expanded entry's catalogue needs.
  const TBytes aFilledAfterExpand = {0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00,
                                     0x03, 0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00, 0x41, 0x01, 0x00, 0x03, 0x08, 0x00,
                                     0x05, 0x02, 0x02, 0x07, 0x00, 0x00, 0x00, 0x05, 0x45, 0x00, 0x07, 0x00, 0x00,
                                     0x0B, 0x00, 0x00, 0x00, 0x0B, 0x0A, 0x01, 0xA0, 0x0C, 0x00};
  return {Concat({{0}, aChanges}), Concat({aMoved, aChanges}), Concat({aLong, aChanges}), Concat({aCount, aChanges}),
          aFilledAfterExpand};
}

// card_check: a first byte (bit 0: formatted over), then pokes of 3 address bytes
// (bit 23 clear: within the first 1024 bytes) and a value (see CardCheckFuzz.cpp).
std::vector<TBytes> CardCheckSeeds() {
  const auto Poke = [](std::uint32_t intAt, std::uint8_t intValue) {
    return TBytes{static_cast<std::uint8_t>(intAt), static_cast<std::uint8_t>(intAt >> 8), 0, intValue};
  };
  TBytes aZeroed = {0};
  for (std::uint32_t k = 512; k < 512 + 4 * 64; ++k) aZeroed = Concat({aZeroed, Poke(k, 0)});
  return {{0},
          {1},
          Concat({{0}, Poke(16, 0)}),                    // count 0, the free pointer left low
          Concat({{0}, Poke(16, 2)}),                    // count too small
          Concat({{0}, Poke(17, 0x0F)}),                 // count too large: the catalogue reaches the objects
          Concat({{0}, Poke(22, 0x01)}),                 // a wrong free pointer
          Concat({{0}, Poke(512 + 64 + 5, 0x40)}),       // an entry moved into another object
          aZeroed};                                      // a zeroed catalogue
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds TARGET DIR\n");
    return 2;
  }
  const std::string strTarget = argv[1];
  std::vector<TBytes> aSeeds;
  if (strTarget == "dfs_side") aSeeds = DiscSeeds();
  if (strTarget == "uef") aSeeds = TapeSeeds();
  if (strTarget == "card_ops") aSeeds = CardOpsSeeds();
  if (strTarget == "card_check") aSeeds = CardCheckSeeds();
  if (strTarget == "uef_gzip") {
    for (const TBytes& a : TapeSeeds()) aSeeds.push_back(Gzip(a));
  }
  for (std::size_t i = 0; i < aSeeds.size(); ++i) {
    std::ofstream f(std::string(argv[2]) + "/seed" + std::to_string(i), std::ios::binary);
    f.write(reinterpret_cast<const char*>(aSeeds[i].data()), static_cast<std::streamsize>(aSeeds[i].size()));
    if (!f) return 1;
  }
  return 0;
}
