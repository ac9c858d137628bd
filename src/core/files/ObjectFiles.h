#pragma once
// The files inside the disc and tape objects on the card: listed, read, added,
// replaced, deleted, renamed, locked; a side's title and boot option; new empty discs.
// Every change is made on the whole object in memory and written back through the
// store's object replacement (TZelto::ReplaceObject: the changed object goes to free
// space and the entry moves to it only once it is written), so a failure anywhere
// leaves the object as it was. A change that does not fit says how much room is
// missing before anything is written. The catalogue change reaches the card at the
// caller's next flush, as every other edit.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/card/Zelto.h"
#include "core/formats/DFSSideImage.h"
#include "core/ui/UserMessages.h"

namespace zelto {

// One file of a disc side or a tape, as the tables and listings show it.
struct TRObjectFile {
  std::string strName;  // "D.NAME" on a disc, the tape's name on a tape
  bool lLocked = false;
  std::uint32_t intLoad = 0;  // a disc's I/O-processor addresses as 0xFFxxxx
  std::uint32_t intExec = 0;
  std::uint32_t intLength = 0;
  int intSector = -1;  // first sector on a disc side; -1 on a tape
};

// What a disc side's listing heads its files with; a tape has neither.
struct TRSideHeading {
  std::string strTitle;
  std::uint8_t intBootOption = 0;
};

// The sides of a disc object, each held whole, and what lies behind the last one.
struct TRDiscImage {
  std::vector<TDFSSideImage> aSides;
  std::vector<std::uint8_t> aTail;
  std::vector<std::uint8_t> Bytes() const;
};

// The sides of a disc object where zelto::DFSObjectSides finds them, as the details
// pane shows them. Bytes behind the last side fewer than intCardSector are the card's
// rounding and are dropped; more are kept as the tail. Nothing when the object starts
// with no DFS side.
std::optional<TRDiscImage> SplitDisc(const std::vector<std::uint8_t>& aObject, std::uint32_t intCardSector);

// A file to go onto a disc side or tape.
struct TRNewFile {
  std::string strName;  // a DFS name ("D.NAME" or "NAME") or a tape name
  std::uint32_t intLoad = 0;
  std::uint32_t intExec = 0;
  bool lLocked = false;
  std::vector<std::uint8_t> aData;
};

// What to do with a file of the same name.
enum class TReplaceFiles { Refuse, Replace, Ask };

// Side numbers are the DFS drive numbers the details pane shows ("0", "2", "1", "3");
// a tape has only side 0. strSide "" means the first side.
class TObjectFiles {
 public:
  TObjectFiles(TZelto& rZelto, TUserMessages& rMessages) : FrZelto(rZelto), FrMessages(rMessages) {}

  // The side labels of a DFS object ("0", "2", ...), {"0"} for a tape; empty after a
  // message when the object is no disc or tape or cannot be read.
  std::vector<std::string> Sides(const TRZelto_CatalogueEntry& rEntry);
  // The files of a side or tape, sorted as the catalogue listing sorts them (disc) or
  // in tape order; pHeading gets a disc side's title and boot option. Nothing after a
  // message.
  std::optional<std::vector<TRObjectFile>> List(const TRZelto_CatalogueEntry& rEntry, const std::string& strSide,
                                                TRSideHeading* pHeading = nullptr);
  // The bytes of one file (the name as List gives it, without regard to case).
  std::optional<std::vector<std::uint8_t>> Read(const TRZelto_CatalogueEntry& rEntry, const std::string& strSide,
                                                const std::string& strFile, TRObjectFile* pInfo = nullptr);

  // The changes. Each returns true when the object on the card was rewritten with
  // it; otherwise nothing changed and the reason was shown.
  bool Put(PRZelto_CatalogueEntry pEntry, const std::string& strSide, const std::vector<TRNewFile>& aFiles,
           TReplaceFiles replace);
  bool Delete(PRZelto_CatalogueEntry pEntry, const std::string& strSide, const std::vector<std::string>& aNames);
  bool Rename(PRZelto_CatalogueEntry pEntry, const std::string& strSide, const std::string& strOld,
              const std::string& strNew);
  bool SetLocked(PRZelto_CatalogueEntry pEntry, const std::string& strSide, const std::vector<std::string>& aNames,
                 bool lLocked);
  bool SetTitle(PRZelto_CatalogueEntry pEntry, const std::string& strSide, const std::string& strTitle);
  bool SetBootOption(PRZelto_CatalogueEntry pEntry, const std::string& strSide, std::uint8_t intOption);

  // A new, empty DFS disc object of intTracks (40 or 80) tracks per side and intSides
  // (1 or 2) sides, each side whole behind the other. Null after a message.
  PRZelto_CatalogueEntry NewDisc(const std::string& strName, const std::string& strTitle, int intTracks,
                                 int intSides);
  // A new tape object holding aFiles in order, each in standard 256-byte blocks with
  // their check values. Null after a message.
  PRZelto_CatalogueEntry NewTape(const std::string& strName, const std::vector<TRNewFile>& aFiles);

 private:
  std::optional<std::vector<std::uint8_t>> ReadAll(const TRZelto_CatalogueEntry& rEntry);
  std::optional<TRDiscImage> ReadDisc(const TRZelto_CatalogueEntry& rEntry);
  std::optional<std::size_t> SideIndex(const TRZelto_CatalogueEntry& rEntry, const TRDiscImage& rDisc,
                                       const std::string& strSide);
  bool Write(PRZelto_CatalogueEntry pEntry, const std::vector<std::uint8_t>& aBytes);
  bool PutOnDisc(PRZelto_CatalogueEntry pEntry, const std::string& strSide, const std::vector<TRNewFile>& aFiles,
                 TReplaceFiles replace);
  // The entry of a new object of the kind named strName; false after a message when
  // the name cannot name one or is taken.
  bool NewEntry(const std::string& strName, std::uint8_t intSubtype, TRZelto_CatalogueEntry& rEntry);
  // Adds the new object; its catalogue entry, or null after a message.
  PRZelto_CatalogueEntry AddNew(TRZelto_CatalogueEntry& rEntry, const std::vector<std::uint8_t>& aBytes,
                                const std::string& strWhat);
  bool PutOnTape(PRZelto_CatalogueEntry pEntry, const std::vector<TRNewFile>& aFiles, TReplaceFiles replace);
  // True for a name a tape's file may have; false after saying why not.
  bool TapeNameOK(const std::string& strName);
  // The file's index on the side, or -1 after saying there is none.
  int FindOrSay(const TDFSSideImage& rSide, const std::string& strName, const std::string& strWhere);
  bool MayReplace(const std::string& strFile, const std::string& strWhere, TReplaceFiles replace);
  // Runs fnChange on the chosen side of a disc and writes the object back when it
  // returns true.
  template <typename TChange>
  bool ChangeSide(PRZelto_CatalogueEntry pEntry, const std::string& strSide, TChange fnChange);

  TZelto& FrZelto;
  TUserMessages& FrMessages;
};

// "side 0 of 'NAME'" or "'NAME'" for a tape: how messages name where a file is.
std::string WhereText(const TRZelto_CatalogueEntry& rEntry, const std::string& strSide);

}  // namespace zelto
