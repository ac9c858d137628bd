#pragma once
// The demo card: a formatted card with a few objects of every kind, all made here
// (DFS discs, a tape, ROM images, tools, a deleted object and a freed hole), for
// trying the programs without a card reader and as a fixture.

#include <cstdint>
#include <string>
#include <vector>

#include "core/card/ZeltoRecords.h"
#include "core/ui/UserMessages.h"

class TZelto;

namespace zelto {

inline constexpr std::uint64_t kDemoCardSize = 8 * 1024 * 1024;

// One file of a DFS side built here.
struct TRDemoDFSFile {
  char chDir = '$';
  std::string strName;  // up to 7 characters
  std::uint32_t intLoad = 0;
  std::uint32_t intExec = 0;
  std::vector<std::uint8_t> aData;
  bool lLocked = false;
};

// One file of a tape, written as 256-byte blocks.
struct TRDemoTapeFile {
  std::string strName;  // up to 10 characters
  std::uint32_t intLoad = 0;
  std::uint32_t intExec = 0;
  std::vector<std::uint8_t> aData;
  bool lLocked = false;
};

// A full 80-track side (800 sectors) with its catalogue; files lie from sector 2 up.
std::vector<std::uint8_t> BuildDFSSide(const std::string& strTitle, const std::vector<TRDemoDFSFile>& aFiles,
                                       std::uint8_t intBootOption = 0);
// The plain tape-block sequence of the files, with their check values.
std::vector<std::uint8_t> BuildTapeBlocks(const std::vector<TRDemoTapeFile>& aFiles);

struct TRDemoObject {
  TRZelto_CatalogueEntry rEntry;  // kind and name; the size is the data's
  std::vector<std::uint8_t> aData;
};
// The objects of the demo card in the order they are added.
std::vector<TRDemoObject> DemoObjects();

// Fills a freshly formatted card through the store: every demo object, then one
// object deleted into "Deleted objects" and one removed for good (a hole). False
// when an object did not fit. Nothing is flushed.
bool FillDemoCard(TZelto& rZelto);

// Creates (or replaces) the card image file strPath of intSize bytes, formats it,
// fills it and writes everything to it. Failures are shown through rMessages.
bool CreateDemoCard(const std::string& strPath, TUserMessages& rMessages, std::uint64_t intSize = kDemoCardSize);

}  // namespace zelto
