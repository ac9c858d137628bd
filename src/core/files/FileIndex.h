#pragma once
// An index of every file in every DFS disc and tape object on the card, for finding
// files by name across the card. It is built on demand: the first search reads each
// disc side's catalogue sectors and each tape once, in card order; later searches
// read only objects that are new or changed since (an object is known by its place,
// size and kind). Matching uses the computer's own wildcards without regard to case:
// "*" any run of characters, "#" any one.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/card/Zelto.h"
#include "core/files/ObjectFiles.h"
#include "core/ui/Progress.h"
#include "core/ui/UserMessages.h"

namespace zelto {

// Whether strText matches strPattern ("*" any run, "#" any one character), without
// regard to the case of ASCII letters.
bool WildcardMatch(const std::string& strPattern, const std::string& strText);

struct TRFoundFile {
  PRZelto_CatalogueEntry pEntry = nullptr;
  std::string strSide;  // the DFS drive number of the side; "" on a tape
  TRObjectFile rFile;
};

class TFileIndex {
 public:
  // Reads what is not yet known. False when Cancel was pressed (what was read stays
  // known); unreadable objects are passed over silently and tried again next time.
  bool Refresh(TZelto& rZelto, TProgress& rProgress);
  // Every file whose name matches: a pattern with a "." is matched against "D.NAME"
  // on discs, one without against the name alone. In catalogue order of the objects,
  // then side, then the side's listing order. Refresh first.
  std::vector<TRFoundFile> Find(const TZelto& rZelto, const std::string& strPattern) const;
  // Forgets everything: the next Refresh reads the whole card again.
  void Clear() { FaObjects.clear(); }
  std::size_t intKnownObjects() const { return FaObjects.size(); }

 private:
  struct TRSideFiles {
    std::string strSide;
    std::vector<TRObjectFile> aFiles;
  };
  struct TRKnown {
    std::uint32_t intSize = 0;
    std::uint8_t intSubtype = 0;
    std::vector<TRSideFiles> aSides;
  };
  std::unordered_map<std::uint32_t, TRKnown> FaObjects;  // by card address
};

}  // namespace zelto
